import QtQuick 2.15

Rectangle {
    id: priorityColourRect

    property int priorityval: 0

    function colourOf(priority) {
        switch (priority) {
        case 0:
            return "#EEEEEE"
        case 1:
            return "#A5C4FA"
        case 2:
            return "#4468A9"
        case 3:
            return "#CF6000"
        }
        return "#FFFFFF"
    }

    width: 5
    height: 25
    color: "#FFFFFF"

    // Taken once: a bar keeps its colour until its row is rebuilt.
    Component.onCompleted: color = colourOf(priorityval)
}
