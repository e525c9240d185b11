import QtQuick 2.15

Rectangle {
    id: vyradiobutton

    property string label
    property bool ticked: false
    property int buttonId: 0

    signal buttonClick()
    signal clearToggle()

    width: 120
    height: 20
    color: "#00000000"

    // The parent is always the VyRadioArea that groups this button.
    onButtonClick: {
        parent.clearChildToggles()
        ticked = true
        parent.announceSelected(buttonId)
    }
    onClearToggle: ticked = false

    Text {
        id: buttonLabel

        anchors.left: togglebox.right
        anchors.leftMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        text: vyradiobutton.label
        color: "#ffffff"
        font.family: "FreeSans"
    }

    MouseArea {
        anchors.fill: parent
        onClicked: vyradiobutton.buttonClick()
    }

    Rectangle {
        id: togglebox

        x: 4
        y: 4
        width: vyradiobutton.height - 8
        height: width
        color: "#ffffff"
        radius: 2
        border.width: 2
        border.color: "#000000"

        Rectangle {
            id: togglemark

            x: 2
            y: 2
            width: vyradiobutton.height - 12
            height: width
            color: "#091b4d"
            radius: 2
            visible: vyradiobutton.ticked
        }
    }
}
