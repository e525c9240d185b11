import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/vantry_qml"
import "helpers.js" as Helpers

TestCase {
    id: testCase

    name: "VyMainScreen"
    visible: true
    width: 1000
    height: 700
    when: windowShown

    Component {
        id: screenComponent

        VyMainScreen {
            width: 800
            height: 600
        }
    }

    readonly property var oneTask: [
        { itemType: 1, name: "next" },
        { itemType: 0, name: "Call Anna", box: "next", project: "Home", context: "Phone", priority: 2 }
    ]

    function item(screen, name) {
        var found = findChild(screen, name)
        verify(found, name)
        return found
    }

    function typeText(text) {
        for (var i = 0; i < text.length; ++i) {
            if (text[i] === "\n")
                keyClick(Qt.Key_Return)
            else
                keyClick(text[i])
        }
    }

    function taskRowTexts(screen) {
        var view = item(screen, "actionListview")
        view.forceLayout()
        return Helpers.textsOf(view.itemAtIndex(1))
    }

    function init() {
        messageLog.clear()
        vyLogic.reset()
    }

    function cleanup() {
        compare(messageLog.warnings, [], "no QML warning")
    }

    function test_startUpAnnouncesTheBoxOrdering() {
        var screen = createTemporaryObject(screenComponent, testCase)
        compare(vyLogic.calls, [["SetDataModelOrdering", 0], ["GetDataModel"]])
        compare(item(screen, "sortbyradioarea").getCurrentSelected(), 0)
        compare(item(screen, "savefiletyperadioarea").getCurrentSelected(), 0)
        verify(item(screen, "vyradiobutton1").ticked)
        verify(item(screen, "vyradiobutton5").ticked)
        compare(item(screen, "savepathtext").text, "")
        compare(item(screen, "saveresulttext").text, "")
    }

    function test_sortButtonReordersAndReloads_data() {
        return [
            { tag: "Context", button: "vyradiobutton2", ordering: 1, texts: ["Call Anna", "#Home", "^next"] },
            { tag: "Project", button: "vyradiobutton3", ordering: 2, texts: ["Call Anna", "@Phone", "^next"] },
            { tag: "Priority", button: "vyradiobutton4", ordering: 3,
              texts: ["Call Anna", "#Home", "@Phone", "^next"] },
            { tag: "Box, already ticked", button: "vyradiobutton1", ordering: 0,
              texts: ["Call Anna", "#Home", "@Phone"] }
        ]
    }

    function test_sortButtonReordersAndReloads(data) {
        var screen = createTemporaryObject(screenComponent, testCase)
        vyLogic.reset()
        vyLogic.dataModel = oneTask
        mouseClick(item(screen, data.button))
        compare(vyLogic.calls, [["SetDataModelOrdering", data.ordering], ["GetDataModel"]])
        compare(taskRowTexts(screen), data.texts)
        compare(item(screen, "sortbyradioarea").getCurrentSelected(), data.ordering)
    }

    function test_loadNewDataKeepsTheOrdering() {
        var screen = createTemporaryObject(screenComponent, testCase)
        mouseClick(item(screen, "vyradiobutton3"))
        vyLogic.reset()
        vyLogic.dataModel = oneTask
        screen.loadNewData()
        compare(vyLogic.calls, [["GetDataModel"]])
        compare(taskRowTexts(screen), ["Call Anna", "@Phone", "^next"])
    }

    function test_chooseFileAsksForTheCurrentType_data() {
        return [
            { tag: "ordered list", typeButton: "vyradiobutton5", fileType: 0, chosen: "/tmp/tasks.txt" },
            { tag: "raw json", typeButton: "vyradiobutton6", fileType: 1, chosen: "/tmp/tasks.json" },
            { tag: "cancelled", typeButton: "vyradiobutton6", fileType: 1, chosen: "" }
        ]
    }

    function test_chooseFileAsksForTheCurrentType(data) {
        var screen = createTemporaryObject(screenComponent, testCase)
        item(screen, "savepathtext").text = "/home/old/path.txt"
        mouseClick(item(screen, data.typeButton))
        vyLogic.reset()
        vyLogic.chosenFileName = data.chosen
        mouseClick(item(screen, "choose_file_button"))
        compare(vyLogic.calls, [["GetSaveFileName", data.fileType]])
        compare(item(screen, "savepathtext").text, data.chosen)
        compare(messageLog.lines, ["... clicked"])
    }

    function test_saveShowsTheOutcome_data() {
        return [
            { tag: "saved", result: 0, shown: "Saved" },
            { tag: "cannot open", result: -3, shown: "Could not open the file" },
            { tag: "cannot write", result: -4, shown: "Could not write the file" }
        ]
    }

    function test_saveShowsTheOutcome(data) {
        var screen = createTemporaryObject(screenComponent, testCase)
        var outcome = item(screen, "saveresulttext")
        vyLogic.saveResult = data.result
        mouseClick(item(screen, "savebutton"))
        compare(outcome.text, data.shown)
        verify(Qt.colorEqual(outcome.color, "#ffffff"))
        compare(outcome.font.pixelSize, 12)
        compare(Helpers.rectIn(outcome, screen).slice(0, 2), [10, 270])
        verify(outcome.contentWidth <= 120, "wrapped at 120 pixels")
    }

    function test_eachSaveReplacesTheOutcome() {
        var screen = createTemporaryObject(screenComponent, testCase)
        var outcome = item(screen, "saveresulttext")
        vyLogic.saveResult = 0
        mouseClick(item(screen, "savebutton"))
        compare(outcome.text, "Saved")
        vyLogic.saveResult = -3
        mouseClick(item(screen, "savebutton"))
        compare(outcome.text, "Could not open the file")
        vyLogic.saveResult = 0
        mouseClick(item(screen, "savebutton"))
        compare(outcome.text, "Saved")
    }

    function test_saveUsesThePathExactlyAsTyped_data() {
        return [
            { tag: "empty", typed: "", typeButton: "vyradiobutton5", fileType: 0 },
            { tag: "spaces kept", typed: " /tmp/my tasks.txt ", typeButton: "vyradiobutton5", fileType: 0 },
            { tag: "line break kept", typed: "/tmp/a\nb.json", typeButton: "vyradiobutton6", fileType: 1 }
        ]
    }

    function test_saveUsesThePathExactlyAsTyped(data) {
        var screen = createTemporaryObject(screenComponent, testCase)
        mouseClick(item(screen, data.typeButton))
        mouseClick(item(screen, "savepathtext"))
        typeText(data.typed)
        vyLogic.reset()
        mouseClick(item(screen, "savebutton"))
        compare(vyLogic.calls, [["SaveDataToFile", data.typed, data.fileType]])
        compare(messageLog.lines, ["Save clicked"])
    }

    function test_otherFileTypeAfterChoosingKeepsThePath() {
        var screen = createTemporaryObject(screenComponent, testCase)
        vyLogic.chosenFileName = "/tmp/tasks.txt"
        mouseClick(item(screen, "choose_file_button"))
        mouseClick(item(screen, "vyradiobutton6"))
        compare(item(screen, "savepathtext").text, "/tmp/tasks.txt")
        vyLogic.reset()
        mouseClick(item(screen, "savebutton"))
        compare(vyLogic.calls, [["SaveDataToFile", "/tmp/tasks.txt", 1]])
    }

    // Every rectangle the layout promises, on a screen of width w and height h.
    function expectedRectangles(screen, w, h) {
        var labelWidth = item(screen, "savelocationtext").width
        return {
            maingrid: [10, 10, w - 10, h - 10],
            sortbyradioarea: [10, 10, 130, 130],
            actionlist: [140, 10, w - 10, h - 70],
            savelocationtext: [10, h - 60, 10 + labelWidth, h - 40],
            savepathbrowserow: [140, h - 60, w - 10, h - 40],
            savepathbackground: [140, h - 60, w - 120, h - 40],
            savepathtext: [140, h - 60, w - 120, h - 40],
            choose_file_button: [w - 110, h - 60, w - 10, h - 40],
            savequitrow: [140, h - 30, w - 10, h - 10],
            savebutton: [w - 220, h - 30, w - 120, h - 10],
            quitbutton: [w - 110, h - 30, w - 10, h - 10],
            savefiletyperadioarea: [10, 140, 130, 260],
            vyradiobutton1: [14, 30, 126, 50],
            vyradiobutton2: [14, 54, 126, 74],
            vyradiobutton3: [14, 78, 126, 98],
            vyradiobutton4: [14, 102, 126, 122],
            vyradiobutton5: [14, 160, 126, 180],
            vyradiobutton6: [14, 184, 126, 204]
        }
    }

    function test_rectangles_data() {
        return [
            { tag: "800 by 600", width: 800, height: 600 },
            { tag: "resized to 1000 by 700", width: 1000, height: 700 },
            { tag: "resized to 350 by 300", width: 350, height: 300 }
        ]
    }

    function test_rectangles(data) {
        var screen = createTemporaryObject(screenComponent, testCase)
        screen.width = data.width
        screen.height = data.height
        var expected = expectedRectangles(screen, data.width, data.height)
        for (var name in expected)
            compare(Helpers.rectIn(item(screen, name), screen), expected[name], name)
    }

    function test_initialSizeGivesThePartsNumbers() {
        var screen = createTemporaryObject(screenComponent, testCase)
        compare(Helpers.rectIn(item(screen, "actionlist"), screen), [140, 10, 790, 530])
        compare(Helpers.rectIn(item(screen, "savepathbrowserow"), screen), [140, 540, 790, 560])
        compare(Helpers.rectIn(item(screen, "savebutton"), screen), [580, 570, 680, 590])
        compare(Helpers.rectIn(item(screen, "quitbutton"), screen), [690, 570, 790, 590])
    }

    function test_labelsAndFonts() {
        var screen = createTemporaryObject(screenComponent, testCase)
        var labels = ["vyradiobutton1", "vyradiobutton2", "vyradiobutton3", "vyradiobutton4",
                      "vyradiobutton5", "vyradiobutton6", "choose_file_button", "savebutton",
                      "quitbutton"].map(function (name) { return item(screen, name).label })
        compare(labels, ["Box", "Context", "Project", "Priority", "Ordered List", "Raw JSON",
                         "...", "Save", "Quit"])
        compare(item(screen, "savelocationtext").text, "Save Location:")
        compare(item(screen, "savelocationtext").font.pixelSize, 12)
        compare(item(screen, "savepathtext").font.pixelSize, 12)
    }
}
