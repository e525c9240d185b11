import QtQuick 2.15

// One row of actionListview: reads the entry's roles and the list view's
// ordering from the scope in which the list view creates its rows.
Rectangle {
    id: vyactionlistdelegate

    property int orderingType: actionListview.orderingType
    readonly property string nameText: textOf(model.name)
    readonly property string projectText: marked("#", model.project)
    readonly property string contextText: marked("@", model.context)
    readonly property string boxText: "^" + textOf(model.box)
    readonly property int priorityValue: typeof model.priority === "number" ? model.priority : 0

    function textOf(value) {
        return value === undefined || value === null ? "" : String(value)
    }

    function marked(mark, value) {
        var text = textOf(value)
        return text === "" ? "" : mark + text
    }

    function orderingDelegate(ordering) {
        switch (ordering) {
        case 1:
            return orderByContextDelegate
        case 2:
            return orderByProjectDelegate
        case 3:
            return orderByPriorityDelegate
        }
        return orderByBoxDelegate
    }

    height: 25
    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined

    Gradient {
        id: actionGrad

        GradientStop { position: 0; color: "#d0d3d7" }
        GradientStop { position: 1; color: "#f5f6f7" }
    }

    Loader {
        id: delegateLoader

        anchors.fill: parent
        sourceComponent: orderingDelegate(vyactionlistdelegate.orderingType)
    }

    Component {
        id: orderByBoxDelegate

        Loader {
            sourceComponent: model.itemType === 0 ? orderedByBoxItemDelegate : headerDelegate
        }
    }

    Component {
        id: orderByContextDelegate

        Loader {
            sourceComponent: model.itemType === 0 ? orderedByContextItemDelegate : headerDelegate
        }
    }

    Component {
        id: orderByProjectDelegate

        Loader {
            sourceComponent: model.itemType === 0 ? orderedByProjectItemDelegate : headerDelegate
        }
    }

    Component {
        id: orderByPriorityDelegate

        Loader {
            sourceComponent: model.itemType === 0 ? orderedByPriorityItemDelegate : headerDelegate
        }
    }

    Component {
        id: headerDelegate

        Rectangle {
            color: "#ECF1F6"

            Text {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                text: vyactionlistdelegate.nameText
                textFormat: Text.PlainText
                font.bold: true
                color: "#858191"
            }
        }
    }

    Component {
        id: orderedByBoxItemDelegate

        Rectangle {
            gradient: actionGrad
            border.width: 1
            border.color: "#c6c6c6"

            // Row skips the texts left empty, so a missing project or
            // context leaves no gap.
            Row {
                spacing: 10

                VyActionPrioRect { priorityval: vyactionlistdelegate.priorityValue }
                Text { text: vyactionlistdelegate.nameText; textFormat: Text.PlainText }
                Text { text: vyactionlistdelegate.projectText; textFormat: Text.PlainText }
                Text { text: vyactionlistdelegate.contextText; textFormat: Text.PlainText }
            }
        }
    }

    Component {
        id: orderedByContextItemDelegate

        Rectangle {
            gradient: actionGrad
            border.width: 1
            border.color: "#c6c6c6"

            Row {
                spacing: 10

                VyActionPrioRect { priorityval: vyactionlistdelegate.priorityValue }
                Text { text: vyactionlistdelegate.nameText; textFormat: Text.PlainText }
                Text { text: vyactionlistdelegate.projectText; textFormat: Text.PlainText }
                Text { text: vyactionlistdelegate.boxText; textFormat: Text.PlainText }
            }
        }
    }

    Component {
        id: orderedByProjectItemDelegate

        Rectangle {
            gradient: actionGrad
            border.width: 1
            border.color: "#c6c6c6"

            Row {
                spacing: 10

                VyActionPrioRect { priorityval: vyactionlistdelegate.priorityValue }
                Text { text: vyactionlistdelegate.nameText; textFormat: Text.PlainText }
                Text { text: vyactionlistdelegate.contextText; textFormat: Text.PlainText }
                Text { text: vyactionlistdelegate.boxText; textFormat: Text.PlainText }
            }
        }
    }

    Component {
        id: orderedByPriorityItemDelegate

        Rectangle {
            gradient: actionGrad
            border.width: 1
            border.color: "#c6c6c6"

            Row {
                spacing: 10

                VyActionPrioRect { priorityval: vyactionlistdelegate.priorityValue }
                Text { text: vyactionlistdelegate.nameText; textFormat: Text.PlainText }
                Text { text: vyactionlistdelegate.projectText; textFormat: Text.PlainText }
                Text { text: vyactionlistdelegate.contextText; textFormat: Text.PlainText }
                Text { text: vyactionlistdelegate.boxText; textFormat: Text.PlainText }
            }
        }
    }
}
