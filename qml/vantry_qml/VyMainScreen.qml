import QtQuick 2.15

Rectangle {
    id: vymainscreen

    function loadNewData() {
        actionlist.loadNewData()
    }

    // A failed save must never look like one that worked.
    function saveOutcomeText(result) {
        switch (result) {
        case 0:
            return "Saved"
        case -3:
            return "Could not open the file"
        case -4:
            return "Could not write the file"
        }
        return ""
    }

    width: 600
    height: 400
    gradient: Gradient {
        GradientStop { position: 0; color: "#1d74af" }
        GradientStop { position: 1; color: "#125288" }
    }

    Component.onCompleted: {
        sortbyradioarea.announceSelected.connect(actionlist.newOrderingSelected)
        sortbyradioarea.announceSelected(0)
    }

    Item {
        id: maingrid
        objectName: "maingrid"

        anchors.fill: parent
        anchors.margins: 10

        VyRadioArea {
            id: sortbyradioarea
            objectName: "sortbyradioarea"

            label: "Sort by:"

            VyRadioButton {
                id: vyradiobutton1
                objectName: "vyradiobutton1"

                y: 20
                anchors.left: parent.left
                anchors.leftMargin: 4
                anchors.right: parent.right
                anchors.rightMargin: 4
                label: "Box"
                buttonId: 0
                ticked: true
            }

            VyRadioButton {
                id: vyradiobutton2
                objectName: "vyradiobutton2"

                y: 44
                anchors.left: parent.left
                anchors.leftMargin: 4
                anchors.right: parent.right
                anchors.rightMargin: 4
                label: "Context"
                buttonId: 1
            }

            VyRadioButton {
                id: vyradiobutton3
                objectName: "vyradiobutton3"

                y: 68
                anchors.left: parent.left
                anchors.leftMargin: 4
                anchors.right: parent.right
                anchors.rightMargin: 4
                label: "Project"
                buttonId: 2
            }

            VyRadioButton {
                id: vyradiobutton4
                objectName: "vyradiobutton4"

                y: 92
                anchors.left: parent.left
                anchors.leftMargin: 4
                anchors.right: parent.right
                anchors.rightMargin: 4
                label: "Priority"
                buttonId: 3
            }
        }

        VyActionList {
            id: actionlist
            objectName: "actionlist"

            anchors.left: parent.left
            anchors.leftMargin: 130
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 60
        }

        Text {
            id: savelocationtext
            objectName: "savelocationtext"

            height: 20
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 30
            text: qsTr("Save Location:")
            color: "#ffffff"
            font.pixelSize: 12
        }

        Item {
            id: savepathbrowserow
            objectName: "savepathbrowserow"

            height: 20
            anchors.left: parent.left
            anchors.leftMargin: 130
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 30

            Rectangle {
                id: savepathbackground
                objectName: "savepathbackground"

                anchors.left: parent.left
                anchors.right: parent.right
                anchors.rightMargin: 110
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                color: "#ffffff"

                TextEdit {
                    id: savepathtext
                    objectName: "savepathtext"

                    anchors.fill: parent
                    text: qsTr("")
                    textFormat: TextEdit.PlainText
                    font.pixelSize: 12
                }
            }

            VyButton {
                id: choose_file_button
                objectName: "choose_file_button"

                width: 100
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                label: "..."

                onButtonClick: {
                    var fileType = savefiletyperadioarea.getCurrentSelected()
                    savepathtext.text = vyLogic.GetSaveFileName(fileType)
                }
            }
        }

        Item {
            id: savequitrow
            objectName: "savequitrow"

            height: 20
            anchors.left: parent.left
            anchors.leftMargin: 130
            anchors.right: parent.right
            anchors.bottom: parent.bottom

            VyButton {
                id: savebutton
                objectName: "savebutton"

                width: 100
                height: 20
                anchors.right: parent.right
                anchors.rightMargin: 110
                label: "Save"

                onButtonClick: {
                    var result = vyLogic.SaveDataToFile(savepathtext.text,
                                                        savefiletyperadioarea.getCurrentSelected())
                    saveresulttext.text = saveOutcomeText(result)
                }
            }

            VyButton {
                id: quitbutton
                objectName: "quitbutton"

                width: 100
                height: 20
                anchors.right: parent.right
                label: "Quit"

                onButtonClick: Qt.quit()
            }
        }
    }

    VyRadioArea {
        id: savefiletyperadioarea
        objectName: "savefiletyperadioarea"

        x: 10
        y: 140
        label: "File save type:"

        VyRadioButton {
            id: vyradiobutton5
            objectName: "vyradiobutton5"

            y: 20
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.right: parent.right
            anchors.rightMargin: 4
            label: "Ordered List"
            buttonId: 0
            ticked: true
        }

        VyRadioButton {
            id: vyradiobutton6
            objectName: "vyradiobutton6"

            y: 44
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.right: parent.right
            anchors.rightMargin: 4
            label: "Raw JSON"
            buttonId: 1
        }
    }

    Text {
        id: saveresulttext
        objectName: "saveresulttext"

        x: 10
        y: 270
        width: 120
        wrapMode: Text.Wrap
        color: "#ffffff"
        font.pixelSize: 12
    }
}
