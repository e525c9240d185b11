import QtQuick 2.15

Rectangle {
    id: vyactionlist

    signal newOrderingSelected(int newOrderingType)

    // ListModel warns about, and drops, members that are undefined or null and
    // values whose type differs from the role's first one: leave out the keys
    // without a value and hand every text over as text.
    function textOf(value) {
        if (value === undefined || value === null || typeof value === "object")
            return undefined
        return String(value)
    }

    function numberOf(value) {
        return typeof value === "number" ? value : undefined
    }

    function rowOf(entry) {
        var values = {
            // A role left out of an element reads as 0, which is a task:
            // an entry without an item type has to stay a heading.
            itemType: typeof entry.itemType === "number" ? entry.itemType : 1,
            name: textOf(entry.name),
            box: textOf(entry.box),
            project: textOf(entry.project),
            context: textOf(entry.context),
            priority: numberOf(entry.priority)
        }
        var row = {}
        for (var key in values) {
            if (values[key] !== undefined)
                row[key] = values[key]
        }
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
