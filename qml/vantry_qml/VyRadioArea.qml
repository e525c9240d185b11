import QtQuick 2.15

Rectangle {
    id: vyradioarea

    property string label
    property int currentSelectedButtonIx: 0

    signal clearChildToggles()
    signal announceSelected(int buttonIx)

    function getCurrentSelected() {
        return currentSelectedButtonIx
    }

    width: 120
    height: 120
    color: "#00000000"
    radius: 4
    border.width: 2
    border.color: "#ffffff"

    onClearChildToggles: {
        for (var i = 0; i < children.length; ++i) {
            // The title and anything else without a tick is passed over.
            if (typeof children[i].clearToggle === "function")
                children[i].clearToggle()
        }
    }
    onAnnounceSelected: currentSelectedButtonIx = buttonIx

    Text {
        id: titletext

        x: 4
        y: 4
        z: 1
        height: 14
        text: vyradioarea.label
        color: "#ffffff"
        font.family: "FreeSans"
    }
}
