import QtQuick 2.15

Rectangle {
    id: vybutton

    property string label

    signal buttonClick()

    width: 100
    height: 50
    radius: 4
    gradient: Gradient {
        GradientStop { position: 0; color: "#559ed4" }
        GradientStop { position: 1; color: "#2771ad" }
    }

    onButtonClick: console.log(label + " clicked")

    Text {
        id: vyButtonLabel

        anchors.centerIn: parent
        text: vybutton.label
        color: "#ffffff"
        font.family: "FreeSans"
    }

    MouseArea {
        anchors.fill: parent
        onClicked: vybutton.buttonClick()
    }
}
