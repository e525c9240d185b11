import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/vantry_qml"

TestCase {
    id: testCase

    name: "VyActionPrioRect"
    visible: true
    width: 100
    height: 100

    Component {
        id: barComponent

        VyActionPrioRect {}
    }

    function init() {
        messageLog.clear()
    }

    function cleanup() {
        compare(messageLog.warnings, [], "no QML warning")
    }

    function test_colourOfThePriority_data() {
        return [
            { tag: "none", priority: 0, colour: "#EEEEEE" },
            { tag: "low", priority: 1, colour: "#A5C4FA" },
            { tag: "medium", priority: 2, colour: "#4468A9" },
            { tag: "high", priority: 3, colour: "#CF6000" },
            { tag: "above high", priority: 4, colour: "#FFFFFF" },
            { tag: "negative", priority: -1, colour: "#FFFFFF" },
            { tag: "far out", priority: 100000, colour: "#FFFFFF" }
        ]
    }

    function test_colourOfThePriority(data) {
        var bar = createTemporaryObject(barComponent, testCase, { priorityval: data.priority })
        verify(Qt.colorEqual(bar.color, data.colour), "got " + bar.color)
        compare([bar.width, bar.height], [5, 25])
    }

    function test_withoutPriorityTheBarIsNone() {
        var bar = createTemporaryObject(barComponent, testCase)
        verify(Qt.colorEqual(bar.color, "#EEEEEE"), "got " + bar.color)
    }

    function test_laterChangeDoesNotRecolour() {
        var bar = createTemporaryObject(barComponent, testCase, { priorityval: 3 })
        bar.priorityval = 1
        verify(Qt.colorEqual(bar.color, "#CF6000"), "got " + bar.color)
    }
}
