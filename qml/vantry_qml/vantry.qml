import QtQuick 2.15

Item {
    id: vytransitionscreen

    signal loginStarted(string username, string password)

    width: 800
    height: 600

    Component.onCompleted: {
        vyloginscreen.loginStarted.connect(loginStarted)
        state = "login"
    }

    // A second click on Login during the slide would start a second run
    // while the first sign-in is still in flight.
    onLoginStarted: {
        if (state !== "login")
            return
        state = "progress"
        vyLogic.ConnectAndDownload(username, password)
    }

    Connections {
        target: vyLogic

        function onDownloadStatusUpdated(status, message) {
            vyprogscreen.statusMessage = message
            if (status === 2) {
                vymainScreen.loadNewData()
                vytransitionscreen.state = "mainscreen"
            }
        }
    }

    VyLoginScreen {
        id: vyloginscreen
        objectName: "vyloginscreen"

        width: vytransitionscreen.width
        height: vytransitionscreen.height
    }

    VyProgressScreen {
        id: vyprogscreen
        objectName: "vyprogscreen"

        anchors.left: vyloginscreen.right
        width: vytransitionscreen.width
        height: vytransitionscreen.height
    }

    VyMainScreen {
        id: vymainScreen
        objectName: "vymainScreen"

        anchors.left: vyprogscreen.right
        width: vytransitionscreen.width
        height: vytransitionscreen.height
    }

    states: [
        State {
            name: "login"
            PropertyChanges { target: vytransitionscreen; x: 0 }
        },
        State {
            name: "progress"
            PropertyChanges { target: vytransitionscreen; x: -vyloginscreen.width }
        },
        State {
            name: "mainscreen"
            PropertyChanges { target: vytransitionscreen; x: -2 * vyloginscreen.width }
        }
    ]

    transitions: [
        Transition {
            from: "login"
            to: "progress"

            NumberAnimation { property: "x"; duration: 1000; easing.type: Easing.InOutCubic }
        },
        Transition {
            from: "progress"
            to: "mainscreen"

            NumberAnimation { property: "x"; duration: 1000; easing.type: Easing.InOutCubic }
        }
    ]
}
