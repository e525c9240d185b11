import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/vantry_qml"
import "helpers.js" as Helpers

TestCase {
    id: testCase

    name: "VyActionListDelegates"
    visible: true
    width: 500
    height: 300
    when: windowShown

    // The rows as actionListview makes them: the delegate reads the list
    // view's ordering through that id and the entry's roles.
    Component {
        id: listComponent

        ListView {
            id: actionListview

            property int orderingType: 0

            width: 480
            height: 250
            model: ListModel {}
            delegate: VyActionListDelegates {}
        }
    }

    readonly property var fullTask: ({
        itemType: 0, name: "Call Anna", box: "next", project: "Home", context: "Phone", priority: 2
    })

    function withChanges(entry, changes) {
        var result = {}
        for (var key in entry)
            result[key] = entry[key]
        for (key in changes)
            result[key] = changes[key]
        return result
    }

    function listWith(entries, ordering) {
        var list = createTemporaryObject(listComponent, testCase, { orderingType: ordering })
        list.model.append(entries)
        return list
    }

    function rowAt(list, index) {
        list.forceLayout()
        var row = list.itemAtIndex(index)
        verify(row, "row " + index)
        return row
    }

    // The bar first, at the left end over the full height, then every text
    // 10 pixels after the one before it, all at the top.
    function verifyTaskLayout(row) {
        var bar = Helpers.priorityBar(row)
        verify(bar, "a task row has its priority bar")
        compare(Helpers.rectIn(bar, row), [0, 0, 5, 25])
        var left = 15
        Helpers.shownTexts(row).forEach(function (shown) {
            compare([shown.x, shown.y], [left, 0], shown.text)
            left = shown.x + shown.item.width + 10
            compare(shown.item.font.bold, false)
        })
    }

    function init() {
        messageLog.clear()
    }

    function cleanup() {
        compare(messageLog.warnings, [], "no QML warning")
    }

    function test_taskRow_data() {
        return [
            { tag: "by box", ordering: 0, changes: {},
              texts: ["Call Anna", "#Home", "@Phone"] },
            { tag: "by context", ordering: 1, changes: {},
              texts: ["Call Anna", "#Home", "^next"] },
            { tag: "by project", ordering: 2, changes: {},
              texts: ["Call Anna", "@Phone", "^next"] },
            { tag: "by priority", ordering: 3, changes: {},
              texts: ["Call Anna", "#Home", "@Phone", "^next"] },
            { tag: "unknown ordering shows the box layout", ordering: 7, changes: {},
              texts: ["Call Anna", "#Home", "@Phone"] },
            { tag: "negative ordering shows the box layout", ordering: -1, changes: {},
              texts: ["Call Anna", "#Home", "@Phone"] },
            { tag: "by box, no project, no context", ordering: 0,
              changes: { project: "", context: "" }, texts: ["Call Anna"] },
            { tag: "by box, no project", ordering: 0,
              changes: { project: "" }, texts: ["Call Anna", "@Phone"] },
            { tag: "by context, no project", ordering: 1,
              changes: { project: "" }, texts: ["Call Anna", "^next"] },
            { tag: "by project, no context", ordering: 2,
              changes: { context: "" }, texts: ["Call Anna", "^next"] },
            { tag: "by priority, empty box", ordering: 3,
              changes: { project: "", context: "", box: "" }, texts: ["Call Anna", "^"] },
            { tag: "by context, empty box", ordering: 1,
              changes: { box: "" }, texts: ["Call Anna", "#Home", "^"] },
            { tag: "non-ASCII texts", ordering: 3,
              changes: { name: "Grüße an Zoë – 日本", project: "Café", context: "Städte" },
              texts: ["Grüße an Zoë – 日本", "#Café", "@Städte", "^next"] }
        ]
    }

    function test_taskRow(data) {
        var list = listWith([withChanges(fullTask, data.changes)], data.ordering)
        var row = rowAt(list, 0)
        compare(Helpers.textsOf(row), data.texts)
        verifyTaskLayout(row)
        compare([row.x, row.width, row.height], [0, list.width, 25])
    }

    function test_headingRow_data() {
        return [
            { tag: "by box", ordering: 0, itemType: 1 },
            { tag: "by context", ordering: 1, itemType: 1 },
            { tag: "by project", ordering: 2, itemType: 1 },
            { tag: "by priority", ordering: 3, itemType: 1 },
            { tag: "item type other than 0 or 1", ordering: 2, itemType: 5 }
        ]
    }

    function test_headingRow(data) {
        var list = listWith([{ itemType: data.itemType, name: "Priority: High" }], data.ordering)
        var row = rowAt(list, 0)
        compare(Helpers.priorityBar(row), null)
        var texts = Helpers.shownTexts(row)
        compare(texts.length, 1)
        compare(texts[0].text, "Priority: High")
        compare(texts[0].x, 10)
        compare(texts[0].y + texts[0].item.height / 2, 12.5)
        verify(texts[0].item.font.bold)
        verify(Qt.colorEqual(texts[0].item.color, "#858191"))
        var fills = Helpers.descendants(row).filter(function (item) {
            return item.color !== undefined && Qt.colorEqual(item.color, "#ECF1F6")
                    && item.width === row.width && item.height === 25
        })
        compare(fills.length, 1, "the heading is filled with its own colour")
    }

    function test_barTakesTheTasksPriority() {
        var list = listWith([withChanges(fullTask, { priority: 3 }), withChanges(fullTask, { priority: 9 })], 0)
        verify(Qt.colorEqual(Helpers.priorityBar(rowAt(list, 0)).color, "#CF6000"))
        verify(Qt.colorEqual(Helpers.priorityBar(rowAt(list, 1)).color, "#FFFFFF"))
    }

    function test_rowsFollowTheListsOrdering() {
        var list = listWith([{ itemType: 1, name: "next" }, fullTask], 0)
        compare(Helpers.textsOf(rowAt(list, 1)), ["Call Anna", "#Home", "@Phone"])
        list.orderingType = 2
        compare(Helpers.textsOf(rowAt(list, 1)), ["Call Anna", "@Phone", "^next"])
        compare(Helpers.textsOf(rowAt(list, 0)), ["next"])
        verifyTaskLayout(rowAt(list, 1))
    }

    // Markup from the service must show as the characters it is made of.
    function test_markupShowsAsText_data() {
        return [
            { tag: "task name", entry: withChanges(fullTask, { name: "<b>x</b> &amp; <img src=\"http://127.0.0.1:9/a.png\">" }) },
            { tag: "project", entry: withChanges(fullTask, { project: "<i>Home</i>" }) },
            { tag: "heading", entry: { itemType: 1, name: "<h1>Work</h1>" } }
        ]
    }

    function test_markupShowsAsText(data) {
        var list = listWith([data.entry], 0)
        Helpers.shownTexts(rowAt(list, 0)).forEach(function (shown) {
            var plain = createTemporaryQmlObject(
                        "import QtQuick 2.15; Text { textFormat: Text.PlainText }", testCase)
            plain.text = shown.text
            plain.font = shown.item.font
            compare(shown.item.contentWidth, plain.contentWidth, shown.text)
        })
    }
}
