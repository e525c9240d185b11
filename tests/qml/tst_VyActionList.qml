import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/vantry_qml"
import "helpers.js" as Helpers

TestCase {
    id: testCase

    name: "VyActionList"
    visible: true
    width: 500
    height: 400
    when: windowShown

    Component {
        id: listComponent

        VyActionList {
            width: 480
            height: 380
        }
    }

    readonly property var boxList: [
        { itemType: 1, name: "inbox" },
        { itemType: 0, name: "Pay rent", box: "inbox", project: "", context: "", priority: 3 },
        { itemType: 1, name: "today" },
        { itemType: 0, name: "Call Anna", box: "today", project: "Home", context: "Phone", priority: 0 }
    ]

    function listView(list) {
        return findChild(list, "actionListview")
    }

    function modelRows(list) {
        var model = listView(list).model
        var rows = []
        for (var i = 0; i < model.count; ++i)
            rows.push(model.get(i))
        return rows
    }

    function shownRows(list) {
        var view = listView(list)
        view.forceLayout()
        var rows = []
        for (var i = 0; i < view.count; ++i)
            rows.push(Helpers.textsOf(view.itemAtIndex(i)))
        return rows
    }

    function callNames() {
        return vyLogic.calls.map(function (call) { return call[0] })
    }

    function init() {
        messageLog.clear()
        vyLogic.reset()
    }

    function cleanup() {
        compare(messageLog.warnings, [], "no QML warning")
    }

    function test_newOrderingReordersThenReloads_data() {
        return [
            { tag: "box", ordering: 0 },
            { tag: "context", ordering: 1 },
            { tag: "project", ordering: 2 },
            { tag: "priority", ordering: 3 },
            { tag: "out of range", ordering: 9 }
        ]
    }

    function test_newOrderingReordersThenReloads(data) {
        var list = createTemporaryObject(listComponent, testCase)
        vyLogic.dataModel = boxList
        list.newOrderingSelected(data.ordering)
        compare(vyLogic.calls, [["SetDataModelOrdering", data.ordering], ["GetDataModel"]])
        compare(listView(list).orderingType, data.ordering)
        compare(listView(list).count, 4)
    }

    function test_rowsShowTheEnginesListInItsOrder() {
        var list = createTemporaryObject(listComponent, testCase)
        vyLogic.dataModel = boxList
        list.loadNewData()
        compare(shownRows(list), [["inbox"], ["Pay rent"], ["today"], ["Call Anna", "#Home", "@Phone"]])
    }

    function test_reloadKeepsTheOrderingAndReplacesEveryRow() {
        var list = createTemporaryObject(listComponent, testCase)
        vyLogic.dataModel = boxList
        list.newOrderingSelected(3)
        vyLogic.reset()
        vyLogic.dataModel = [{ itemType: 1, name: "Priority: High" }]
        list.loadNewData()
        compare(vyLogic.calls, [["GetDataModel"]])
        compare(listView(list).orderingType, 3)
        compare(shownRows(list), [["Priority: High"]])
    }

    function test_emptyUntilTheFirstLoad() {
        var list = createTemporaryObject(listComponent, testCase)
        compare(listView(list).count, 0)
    }

    // As at start-up: the first list holds headings only, later ones tasks too.
    function test_tasksAfterAHeadingsOnlyList() {
        var list = createTemporaryObject(listComponent, testCase)
        vyLogic.dataModel = [{ itemType: 1, name: "inbox" }, { itemType: 1, name: "today" }]
        list.loadNewData()
        compare(shownRows(list), [["inbox"], ["today"]])
        vyLogic.dataModel = boxList
        list.loadNewData()
        compare(shownRows(list), [["inbox"], ["Pay rent"], ["today"], ["Call Anna", "#Home", "@Phone"]])
    }

    function test_sameListTwiceGivesTheSameRows() {
        var list = createTemporaryObject(listComponent, testCase)
        vyLogic.dataModel = boxList
        list.newOrderingSelected(0)
        var first = shownRows(list)
        list.newOrderingSelected(0)
        compare(shownRows(list), first)
        compare(listView(list).count, boxList.length)
    }

    function test_emptyListLeavesAnEmptyPanel() {
        var list = createTemporaryObject(listComponent, testCase)
        vyLogic.dataModel = boxList
        list.loadNewData()
        vyLogic.dataModel = []
        list.loadNewData()
        compare(listView(list).count, 0)
        verify(Qt.colorEqual(list.color, "#ffffff"))
    }

    function test_onlyTheSixKeysAreCopied() {
        var list = createTemporaryObject(listComponent, testCase)
        vyLogic.dataModel = [{ itemType: 0, name: "Pay rent", box: "inbox", project: "Flat",
                               context: "Desk", priority: 2, uuid: "u-1", note: "n" }]
        list.loadNewData()
        var row = modelRows(list)[0]
        compare([row.itemType, row.name, row.box, row.project, row.context, row.priority],
                [0, "Pay rent", "inbox", "Flat", "Desk", 2])
        compare(row.uuid, undefined)
        compare(row.note, undefined)
    }

    // Values the engine passes on unconverted from the service.
    function test_oddEntriesShowWithoutWarnings_data() {
        return [
            { tag: "heading without item type", entry: { name: "waiting" }, texts: ["waiting"] },
            { tag: "task without title", entry: { itemType: 0, box: "next", project: "", context: "", priority: 1 },
              texts: [] },
            { tag: "numeric title", entry: { itemType: 0, name: 42, box: "next", project: "", context: "", priority: 1 },
              texts: ["42"] },
            { tag: "null box", entry: { itemType: 0, name: "Pay", box: null, project: "", context: "", priority: 1 },
              texts: ["Pay"] },
            { tag: "title that is an object", entry: { itemType: 0, name: { a: 1 }, box: "next", project: "P", context: "", priority: 1 },
              texts: ["#P"] }
        ]
    }

    function test_oddEntriesShowWithoutWarnings(data) {
        var list = createTemporaryObject(listComponent, testCase)
        vyLogic.dataModel = [data.entry, { itemType: 0, name: "Call Anna", box: "today",
                                           project: "Home", context: "Phone", priority: 2 }]
        list.loadNewData()
        var rows = shownRows(list)
        compare(rows[0], data.texts)
        compare(rows[1], ["Call Anna", "#Home", "@Phone"])
    }

    function benchmark_loadTwelveThousandRows() {
        var entries = []
        for (var i = 0; i < 12000; ++i) {
            entries.push(i % 50 === 0 ? { itemType: 1, name: "Group " + i }
                                      : { itemType: 0, name: "Task " + i, box: "next", project: "Home",
                                          context: "Phone", priority: i % 4 })
        }
        vyLogic.dataModel = entries
        var list = createTemporaryObject(listComponent, testCase)
        list.loadNewData()
        compare(listView(list).count, 12000)
    }
}
