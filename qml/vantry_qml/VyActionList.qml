import QtQuick 2.15

Rectangle {
    id: vyactionlist

    signal newOrderingSelected(int newOrderingType)

    // ListModel warns about, and drops, members that are undefined or null and
    // values whose type differs from the role's first one: leave out the keys
    // without a value and hand every text over as text.
    function putText(row, key, value) {
        if (typeof value === "string")
            row[key] = value
        else if (value !== undefined && value !== null && typeof value !== "object")
            row[key] = String(value)
    }

    function rowOf(entry) {
        // A role left out of an element reads as 0, which is a task: an
        // entry without an item type has to stay a heading.
        var row = { itemType: typeof entry.itemType === "number" ? entry.itemType : 1 }
        putText(row, "name", entry.name)
        putText(row, "box", entry.box)
        putText(row, "project", entry.project)
        putText(row, "context", entry.context)
        if (typeof entry.priority === "number")
            row.priority = entry.priority
        return row
    }

    function loadNewData() {
        actionListModel.clear()
        actionListModel.holdsTemplate = false
        var entries = vyLogic.GetDataModel()
        var rows = new Array(entries.length)
        for (var i = 0; i < entries.length; ++i)
            rows[i] = rowOf(entries[i])
        // One append for the whole list: appending row by row rebuilds the
        // view's bookkeeping for every row and is far too slow for big accounts.
        if (rows.length > 0)
            actionListModel.append(rows)
    }

    // Unless a load came first: the order of completion handlers is not fixed.
    Component.onCompleted: {
        if (actionListModel.holdsTemplate)
            actionListModel.clear()
    }
    onNewOrderingSelected: {
        actionListview.orderingType = newOrderingType
        vyLogic.SetDataModelOrdering(newOrderingType)
        loadNewData()
    }

    ListView {
        id: actionListview
        objectName: "actionListview"

        property int orderingType: 0

        anchors.fill: parent
        // The view learns the model's roles once; an element with all six
        // makes them known before the first list, which holds headings only.
        model: ListModel {
            id: actionListModel

            property bool holdsTemplate: true

            ListElement { itemType: 0; name: ""; box: ""; project: ""; context: ""; priority: 0 }
        }
        delegate: VyActionListDelegates {}
    }
}
