import QtQuick 2.15

Rectangle {
    id: rectangle1

    property string statusMessage: ""

    width: 600
    height: 400
    gradient: Gradient {
        GradientStop { position: 0; color: "#1d74af" }
        GradientStop { position: 1; color: "#125288" }
    }

    Text {
        id: text2
        objectName: "text2"

        anchors.centerIn: parent
        text: qsTr("Loading....")
        color: "#ffffff"
        font.pixelSize: 12
    }

    Text {
        id: text1
        objectName: "text1"

        height: 40
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 30
        anchors.horizontalCenter: parent.horizontalCenter
        text: rectangle1.statusMessage
        textFormat: Text.PlainText
        color: "#ffffff"
        font.pixelSize: 12
        font.bold: true
    }
}
