import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/vantry_qml"
import "helpers.js" as Helpers

TestCase {
    id: testCase

    name: "VyRadioButton"
    visible: true
    width: 300
    height: 300
    when: windowShown

    Component {
        id: areaWithThreeButtons

        VyRadioArea {
            label: "Sort by:"

            VyRadioButton { objectName: "first"; y: 20; label: "Box"; buttonId: 0; ticked: true }
            VyRadioButton { objectName: "second"; y: 44; label: "Context"; buttonId: 1 }
            VyRadioButton { objectName: "third"; y: 68; label: "Project"; buttonId: 2 }
        }
    }

    Component {
        id: areaWithOneButton

        VyRadioArea {
            property alias button: onlyButton

            width: 200
            height: 200

            VyRadioButton { id: onlyButton; y: 20; label: "Raw JSON" }
        }
    }

    SignalSpy {
        id: announcements

        signalName: "announceSelected"
    }

    function ticks(area) {
        return ["first", "second", "third"].map(function (name) {
            return findChild(area, name).ticked
        })
    }

    function init() {
        messageLog.clear()
        announcements.clear()
    }

    function cleanup() {
        compare(messageLog.warnings, [], "no QML warning")
    }

    function test_clickTicksOnlyThatButtonAndAnnouncesItsId_data() {
        return [
            { tag: "the ticked one", button: "first", ticks: [true, false, false], id: 0 },
            { tag: "second", button: "second", ticks: [false, true, false], id: 1 },
            { tag: "third", button: "third", ticks: [false, false, true], id: 2 }
        ]
    }

    function test_clickTicksOnlyThatButtonAndAnnouncesItsId(data) {
        var area = createTemporaryObject(areaWithThreeButtons, testCase)
        announcements.target = area
        mouseClick(findChild(area, data.button))
        compare(ticks(area), data.ticks)
        compare(announcements.count, 1)
        compare(announcements.signalArguments[0][0], data.id)
        compare(area.getCurrentSelected(), data.id)
    }

    function test_clickAnywhereOnTheButton_data() {
        return [
            { tag: "tick box", x: 8, y: 8 },
            { tag: "label", x: 30, y: 10 },
            { tag: "right of the label", x: 115, y: 18 }
        ]
    }

    function test_clickAnywhereOnTheButton(data) {
        var area = createTemporaryObject(areaWithThreeButtons, testCase)
        var third = findChild(area, "third")
        mouseClick(third, data.x, data.y)
        verify(third.ticked)
    }

    function test_clickingTheTickedButtonAgainAnnouncesItAgain() {
        var area = createTemporaryObject(areaWithThreeButtons, testCase)
        announcements.target = area
        var second = findChild(area, "second")
        mouseClick(second)
        mouseClick(second)
        compare(ticks(area), [false, true, false])
        compare(announcements.count, 2)
        compare(announcements.signalArguments[1][0], 1)
    }

    function test_tickShowsExactlyWhileTicked() {
        var area = createTemporaryObject(areaWithThreeButtons, testCase)
        var first = findChild(area, "first")
        var second = findChild(area, "second")
        verify(visibleMark(first))
        verify(!visibleMark(second))
        mouseClick(second)
        verify(!visibleMark(first))
        verify(visibleMark(second))
    }

    function visibleMark(button) {
        return Helpers.descendants(button).some(function (item) {
            return item.visible && item.color !== undefined && Qt.colorEqual(item.color, "#091b4d")
        })
    }

    function test_tickBoxFollowsTheButtonsHeight_data() {
        return [
            { tag: "height 20", height: 20, box: [4, 4, 16, 16], mark: [6, 6, 14, 14], labelX: 20 },
            { tag: "height 30", height: 30, box: [4, 4, 26, 26], mark: [6, 6, 24, 24], labelX: 30 }
        ]
    }

    function test_tickBoxFollowsTheButtonsHeight(data) {
        var area = createTemporaryObject(areaWithOneButton, testCase)
        var button = area.button
        button.height = data.height
        button.ticked = true
        var squares = Helpers.descendants(button).filter(function (item) {
            return item.color !== undefined && item.border !== undefined && item.width === item.height
        })
        var box = squares.filter(function (item) { return Qt.colorEqual(item.color, "#ffffff") })[0]
        var mark = squares.filter(function (item) { return Qt.colorEqual(item.color, "#091b4d") })[0]
        compare(Helpers.rectIn(box, button), data.box)
        compare(Helpers.rectIn(mark, button), data.mark)
        var label = Helpers.shownTexts(button)[0]
        compare(label.text, "Raw JSON")
        compare(label.x, data.labelX)
        compare(label.y + label.item.height / 2, data.height / 2)
    }

    function test_otherMouseButtonsTickNothing() {
        var area = createTemporaryObject(areaWithThreeButtons, testCase)
        announcements.target = area
        mouseClick(findChild(area, "second"), 10, 10, Qt.RightButton)
        compare(ticks(area), [true, false, false])
        compare(announcements.count, 0)
    }

    function test_keysTickNothing() {
        var area = createTemporaryObject(areaWithThreeButtons, testCase)
        announcements.target = area
        mouseClick(findChild(area, "second"))
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        compare(ticks(area), [false, true, false])
        compare(announcements.count, 1)
    }
}
