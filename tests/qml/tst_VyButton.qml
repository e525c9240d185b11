import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/vantry_qml"

TestCase {
    id: testCase

    property var linesAtHandler: null

    name: "VyButton"
    visible: true
    width: 300
    height: 200
    when: windowShown

    Component {
        id: buttonWithHandler

        VyButton {
            width: 100
            height: 20
            onButtonClick: testCase.linesAtHandler = messageLog.lines.slice()
        }
    }

    Component {
        id: buttonWithoutHandler

        VyButton {
            width: 100
            height: 20
        }
    }

    function init() {
        linesAtHandler = null
        messageLog.clear()
    }

    function cleanup() {
        compare(messageLog.warnings, [], "no QML warning")
    }

    function test_clickLineComesBeforeTheUsersHandler() {
        var button = createTemporaryObject(buttonWithHandler, testCase, { label: "Save" })
        mouseClick(button)
        compare(linesAtHandler, ["Save clicked"])
        compare(messageLog.lines, ["Save clicked"])
    }

    function test_clicks_data() {
        return [
            { tag: "left click without a handler", button: Qt.LeftButton, label: "...",
              lines: ["... clicked"] },
            { tag: "right click", button: Qt.RightButton, label: "Quit", lines: [] },
            { tag: "middle click", button: Qt.MiddleButton, label: "Quit", lines: [] }
        ]
    }

    function test_clicks(data) {
        var button = createTemporaryObject(buttonWithoutHandler, testCase, { label: data.label })
        mouseClick(button, button.width / 2, button.height / 2, data.button)
        compare(messageLog.lines, data.lines)
    }

    function test_everyClickWritesItsLine() {
        var button = createTemporaryObject(buttonWithHandler, testCase, { label: "Login" })
        mouseClick(button, 2, 2)
        mouseClick(button, button.width - 2, button.height - 2)
        compare(messageLog.lines, ["Login clicked", "Login clicked"])
    }

    function test_pressWithoutReleaseOnTheButtonIsNoClick() {
        var button = createTemporaryObject(buttonWithHandler, testCase, { label: "Login" })
        mousePress(button)
        mouseMove(button, button.width + 50, button.height + 50)
        mouseRelease(button, button.width + 50, button.height + 50)
        compare(linesAtHandler, null)
        compare(messageLog.lines, [])
    }
}
