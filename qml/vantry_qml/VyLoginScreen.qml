import QtQuick 2.15

Rectangle {
    id: loginscreen

    signal loginStarted(string username, string password)

    width: 600
    height: 400
    gradient: Gradient {
        GradientStop { position: 0; color: "#1d74af" }
        GradientStop { position: 1; color: "#125288" }
    }

    Item {
        id: column1
        objectName: "column1"

        width: 300
        height: 100
        anchors.centerIn: parent

        Item {
            id: grid1
            objectName: "grid1"

            readonly property real labelWidth: Math.max(usernamelabel.width, passwordlabel.width)

            width: labelWidth + 210
            height: 50
            anchors.top: parent.top
            anchors.horizontalCenter: parent.horizontalCenter

            Text {
                id: usernamelabel
                objectName: "usernamelabel"

                text: qsTr("Username:")
                color: "#ffffff"
                font.pixelSize: 12
            }

            Rectangle {
                id: usernamebackground
                objectName: "usernamebackground"

                x: grid1.labelWidth + 10
                width: 200
                height: 20
                color: "#ffffff"

                TextInput {
                    id: usernametextedit
                    objectName: "usernametextedit"

                    anchors.fill: parent
                    text: qsTr("")
                    font.pixelSize: 12
                    echoMode: TextInput.Normal
                }
            }

            Text {
                id: passwordlabel
                objectName: "passwordlabel"

                y: 30
                text: qsTr("Password:")
                color: "#ffffff"
                font.pixelSize: 12
            }

            Rectangle {
                id: passwordbackground
                objectName: "passwordbackground"

                x: grid1.labelWidth + 10
                y: 30
                width: 200
                height: 20
                color: "#ffffff"

                TextInput {
                    id: passwordtextedit
                    objectName: "passwordtextedit"

                    anchors.fill: parent
                    text: qsTr("")
                    font.pixelSize: 12
                    echoMode: TextInput.Password
                }
            }
        }

        Item {
            id: row1
            objectName: "row1"

            width: 210
            height: 20
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter

            VyButton {
                id: loginbutton
                objectName: "loginbutton"

                width: 100
                height: 20
                label: "Login"

                onButtonClick: loginscreen.loginStarted(usernametextedit.text, passwordtextedit.text)
            }

            VyButton {
                id: quitbutton
                objectName: "quitbutton"

                x: 110
                width: 100
                height: 20
                label: "Quit"

                onButtonClick: Qt.quit()
            }
        }
    }
}
