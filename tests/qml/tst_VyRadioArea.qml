import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/vantry_qml"
import "helpers.js" as Helpers

TestCase {
    id: testCase

    name: "VyRadioArea"
    visible: true
    width: 400
    height: 300
    when: windowShown

    Component {
        id: twoAreas

        Item {
            property alias sortArea: sortArea
            property alias typeArea: typeArea

            VyRadioArea {
                id: sortArea

                label: "Sort by:"

                VyRadioButton { objectName: "box"; y: 20; label: "Box"; buttonId: 0; ticked: true }
                VyRadioButton { objectName: "priority"; y: 44; label: "Priority"; buttonId: 3 }
            }

            VyRadioArea {
                id: typeArea

                x: 200
                label: "File save type:"

                VyRadioButton { objectName: "list"; y: 20; label: "Ordered List"; buttonId: 0; ticked: true }
                VyRadioButton { objectName: "raw"; y: 44; label: "Raw JSON"; buttonId: 1 }
            }
        }
    }

    SignalSpy {
        id: sortAnnouncements

        signalName: "announceSelected"
    }

    function init() {
        messageLog.clear()
        sortAnnouncements.clear()
    }

    function cleanup() {
        compare(messageLog.warnings, [], "no QML warning")
    }

    function test_rememberedValueIsZeroUntilTheFirstAnnouncement() {
        var areas = createTemporaryObject(twoAreas, testCase)
        findChild(areas.sortArea, "box").ticked = false
        findChild(areas.sortArea, "priority").ticked = true
        compare(areas.sortArea.getCurrentSelected(), 0)
    }

    function test_announcementFromOutsideChangesNoTick() {
        var areas = createTemporaryObject(twoAreas, testCase)
        sortAnnouncements.target = areas.sortArea
        areas.sortArea.announceSelected(3)
        compare(areas.sortArea.getCurrentSelected(), 3)
        compare(areas.sortArea.currentSelectedButtonIx, 3)
        verify(findChild(areas.sortArea, "box").ticked)
        verify(!findChild(areas.sortArea, "priority").ticked)
        compare(sortAnnouncements.count, 1)
    }

    function test_clickInOneAreaLeavesTheOtherAsItIs() {
        var areas = createTemporaryObject(twoAreas, testCase)
        sortAnnouncements.target = areas.sortArea
        mouseClick(findChild(areas.typeArea, "raw"))
        verify(findChild(areas.typeArea, "raw").ticked)
        verify(!findChild(areas.typeArea, "list").ticked)
        compare(areas.typeArea.getCurrentSelected(), 1)
        verify(findChild(areas.sortArea, "box").ticked)
        compare(areas.sortArea.getCurrentSelected(), 0)
        compare(sortAnnouncements.count, 0)
    }

    function test_titleAndFrame() {
        var areas = createTemporaryObject(twoAreas, testCase)
        var area = areas.typeArea
        compare([area.width, area.height, area.border.width, area.radius], [120, 120, 2, 4])
        verify(Qt.colorEqual(area.border.color, "#ffffff"))
        verify(Qt.colorEqual(area.color, "transparent"))
        var titles = Helpers.descendants(area).filter(function (item) { return item.text === "File save type:" })
        compare(titles.length, 1)
        compare([titles[0].x, titles[0].y, titles[0].height, titles[0].z], [4, 4, 14, 1])
    }

    function test_clearChildTogglesUnticksEveryButton() {
        var areas = createTemporaryObject(twoAreas, testCase)
        areas.sortArea.clearChildToggles()
        verify(!findChild(areas.sortArea, "box").ticked)
        verify(!findChild(areas.sortArea, "priority").ticked)
        verify(findChild(areas.typeArea, "list").ticked)
    }
}
