import QtQuick 2.15
import QtTest 1.2
import "helpers.js" as Helpers

TestCase {
    id: testCase

    name: "vantry"
    visible: true
    width: 1000
    height: 700
    when: windowShown

    property Component rootComponent: Qt.createComponent("qrc:/qml/vantry_qml/vantry.qml")

    function createRoot() {
        compare(rootComponent.status, Component.Ready, rootComponent.errorString())
        return createTemporaryObject(rootComponent, testCase, { width: 800, height: 600 })
    }

    function item(root, name) {
        var found = findChild(root, name)
        verify(found, name)
        return found
    }

    function typeInto(root, field, text) {
        mouseClick(item(root, field))
        for (var i = 0; i < text.length; ++i)
            keyClick(text[i])
    }

    function statusMessage(root) {
        return item(root, "text1").text
    }

    function calls(name) {
        return vyLogic.calls.filter(function (call) { return call[0] === name })
    }

    function fuzzyCompareRect(actual, expected, message) {
        for (var i = 0; i < 4; ++i)
            fuzzyCompare(actual[i], expected[i], 0.5, message + " [" + i + "]")
    }

    // Every value that the root's x takes from now on.
    function recordX(root) {
        var seen = []
        root.xChanged.connect(function () { seen.push(root.x) })
        return seen
    }

    function waitForRest(root, end) {
        tryCompare(root, "x", end, 3000)
        // x comes within a rounding error of its end before the slide's last step.
        tryVerify(function() { return !root.transitions[0].running && !root.transitions[1].running })
    }

    // The screen moved through the values between its ends, not jumped, and
    // came to rest on its end.
    function verifySlid(root, seen, start, end) {
        waitForRest(root, end)
        var low = Math.min(start, end)
        var high = Math.max(start, end)
        verify(seen.some(function (x) { return x > low && x < high }),
               "x between " + start + " and " + end + " in " + JSON.stringify(seen))
        compare(seen[seen.length - 1], end, "the last x")
    }

    function init() {
        messageLog.clear()
        vyLogic.reset()
    }

    function cleanup() {
        compare(messageLog.warnings, [], "no QML warning")
    }

    function test_opensOnTheSignInScreen() {
        var root = createRoot()
        compare(root.state, "login")
        compare(root.x, 0)
        compare(vyLogic.calls, [["SetDataModelOrdering", 0], ["GetDataModel"]])
        verify(!item(root, "usernametextedit").activeFocus)
        verify(!item(root, "passwordtextedit").activeFocus)
        compare(statusMessage(root), "")
    }

    function test_loginHandsTheFieldsOverAsTyped_data() {
        return [
            { tag: "both empty", username: "", password: "" },
            { tag: "plain", username: "anna", password: "s3cret!" },
            { tag: "spaces kept", username: " anna ", password: "  pass word " }
        ]
    }

    function test_loginHandsTheFieldsOverAsTyped(data) {
        var root = createRoot()
        typeInto(root, "usernametextedit", data.username)
        typeInto(root, "passwordtextedit", data.password)
        var shownPassword = item(root, "passwordtextedit").displayText
        compare(shownPassword.length, data.password.length)
        verify(data.password === "" || shownPassword !== data.password, "the password does not show")
        vyLogic.reset()
        mouseClick(item(root, "loginbutton"))
        compare(vyLogic.calls, [["ConnectAndDownload", data.username, data.password]])
        compare(messageLog.lines, ["Login clicked"])
        compare(root.state, "progress")
        // The first report arrives within the call, before the screen is in view.
        compare(statusMessage(root), "Logging in")
        tryCompare(root, "x", -800)
    }

    function test_secondLoginDuringTheSlideStartsNothing() {
        var root = createRoot()
        var login = item(root, "loginbutton")
        mouseClick(login)
        wait(100)
        verify(root.x < 0 && root.x > -800, "still sliding")
        mouseClick(login)
        compare(calls("ConnectAndDownload").length, 1)
        compare(messageLog.lines, ["Login clicked", "Login clicked"])
    }

    function test_returnInAFieldStartsNothing_data() {
        return [
            { tag: "user name", field: "usernametextedit" },
            { tag: "password", field: "passwordtextedit" }
        ]
    }

    function test_returnInAFieldStartsNothing(data) {
        var root = createRoot()
        typeInto(root, data.field, "anna")
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter)
        compare(calls("ConnectAndDownload").length, 0)
        compare(root.state, "login")
    }

    function test_statusMessagesReplaceOneAnother() {
        var root = createRoot()
        mouseClick(item(root, "loginbutton"))
        vyLogic.downloadStatusUpdated(1, "Downloading data for box: inbox")
        compare(statusMessage(root), "Downloading data for box: inbox")
        vyLogic.downloadStatusUpdated(1, "Downloading data for box: today")
        compare(statusMessage(root), "Downloading data for box: today")
    }

    function test_failureStaysOnTheProgressScreen_data() {
        return [
            { tag: "network error", status: -1, message: "Network error accessing URL: https://127.0.0.1/signin" },
            { tag: "parse error", status: -2, message: "Error parsing JSON from URL: https://127.0.0.1/api/tasks/inbox" }
        ]
    }

    function test_failureStaysOnTheProgressScreen(data) {
        var root = createRoot()
        mouseClick(item(root, "loginbutton"))
        vyLogic.downloadStatusUpdated(data.status, data.message)
        vyLogic.downloadStatusUpdated(data.status, data.message + " again")
        compare(statusMessage(root), data.message + " again")
        tryCompare(root, "x", -800)
        wait(1100)
        compare(root.state, "progress")
        compare(root.x, -800)
        compare(calls("GetDataModel").length, 1, "no reload")
    }

    function test_finishShowsTheMessageReloadsAndSlides() {
        var root = createRoot()
        var seen = recordX(root)
        mouseClick(item(root, "loginbutton"))
        verifySlid(root, seen, 0, -800)
        seen.length = 0
        vyLogic.reset()
        vyLogic.dataModel = [{ itemType: 1, name: "inbox" },
                             { itemType: 0, name: "Pay rent", box: "inbox", project: "", context: "", priority: 3 }]
        vyLogic.downloadStatusUpdated(2, "Downloading finished")
        compare(vyLogic.calls, [["GetDataModel"]])
        compare(statusMessage(root), "Downloading finished")
        compare(root.state, "mainscreen")
        compare(item(root, "actionListview").count, 2)
        verifySlid(root, seen, -800, -1600)
        compare(statusMessage(root), "Downloading finished")
    }

    function test_finishDuringTheFirstSlideGoesOnToTheMainScreen() {
        var root = createRoot()
        mouseClick(item(root, "loginbutton"))
        wait(300)
        var reached = root.x
        verify(reached < 0 && reached > -800)
        vyLogic.downloadStatusUpdated(2, "Downloading finished")
        wait(100)
        verify(root.x < reached, "goes on from where it stood")
        tryCompare(root, "x", -1600, 1500)
    }

    function test_statusMessageShowsMarkupAsText() {
        var root = createRoot()
        var message = "Network error accessing URL: <b>Forbidden</b> <img src=\"http://127.0.0.1:9/x.png\">"
        vyLogic.downloadStatusUpdated(-1, message)
        var shown = item(root, "text1")
        compare(shown.text, message)
        var plain = createTemporaryQmlObject("import QtQuick 2.15; Text { textFormat: Text.PlainText }", testCase)
        plain.font = shown.font
        plain.text = message
        compare(shown.contentWidth, plain.contentWidth)
    }

    function test_screens_data() {
        return [
            { tag: "800 by 600", width: 800, height: 600 },
            { tag: "resized to 1024 by 700", width: 1024, height: 700 },
            { tag: "resized to 401 by 301", width: 401, height: 301 }
        ]
    }

    function test_screens(data) {
        var root = createRoot()
        root.width = data.width
        root.height = data.height
        var w = data.width
        var h = data.height
        compare(Helpers.rectIn(item(root, "vyloginscreen"), root), [0, 0, w, h])
        compare(Helpers.rectIn(item(root, "vyprogscreen"), root), [w, 0, 2 * w, h])
        compare(Helpers.rectIn(item(root, "vymainScreen"), root), [2 * w, 0, 3 * w, h])

        var screen = item(root, "vyloginscreen")
        var form = item(root, "column1")
        var labelWidth = Math.max(item(root, "usernamelabel").width, item(root, "passwordlabel").width)
        var g = (90 - labelWidth) / 2
        var left = (w - 300) / 2
        var top = (h - 100) / 2
        fuzzyCompareRect(Helpers.rectIn(form, screen), [left, top, left + 300, top + 100], "column1")
        var inForm = {
            grid1: [g, 0, g + labelWidth + 210, 50],
            usernamebackground: [g + labelWidth + 10, 0, g + labelWidth + 210, 20],
            passwordbackground: [g + labelWidth + 10, 30, g + labelWidth + 210, 50],
            usernametextedit: [g + labelWidth + 10, 0, g + labelWidth + 210, 20],
            passwordtextedit: [g + labelWidth + 10, 30, g + labelWidth + 210, 50],
            row1: [45, 80, 255, 100],
            loginbutton: [45, 80, 145, 100],
            quitbutton: [155, 80, 255, 100]
        }
        for (var name in inForm)
            fuzzyCompareRect(Helpers.rectIn(item(root, name), form), inForm[name], name)
        var username = item(root, "usernamelabel")
        fuzzyCompareRect(Helpers.rectIn(username, form), [g, 0, g + username.width, username.height],
                         "usernamelabel")
        var password = item(root, "passwordlabel")
        fuzzyCompareRect(Helpers.rectIn(password, form), [g, 30, g + password.width, 30 + password.height],
                         "passwordlabel")

        var progress = item(root, "vyprogscreen")
        var loading = item(root, "text2")
        var centre = loading.mapToItem(progress, loading.width / 2, loading.height / 2)
        fuzzyCompare(centre.x, w / 2, 0.5)
        fuzzyCompare(centre.y, h / 2, 0.5)
        progress.statusMessage = "Downloading data for box: inbox"
        var message = item(root, "text1")
        var box = Helpers.rectIn(message, progress)
        fuzzyCompare(box[0] + message.width / 2, w / 2, 0.5)
        compare([box[1], box[3]], [h - 70, h - 30])
        compare(message.contentHeight < 40, true)
        verify(message.font.bold)
    }

    function test_initialSizeGivesThePartsNumbers() {
        var root = createRoot()
        compare(Helpers.rectIn(item(root, "column1"), root), [250, 250, 550, 350])
        compare(Helpers.rectIn(item(root, "loginbutton"), root), [295, 330, 395, 350])
        compare(Helpers.rectIn(item(root, "quitbutton"), root), [405, 330, 505, 350])
        var progress = item(root, "vyprogscreen")
        var messageBox = Helpers.rectIn(item(root, "text1"), progress)
        compare([messageBox[1], messageBox[3]], [530, 570])
        var loading = item(root, "text2")
        var centre = loading.mapToItem(progress, loading.width / 2, loading.height / 2)
        fuzzyCompare(centre.x, 400, 0.5)
        fuzzyCompare(centre.y, 300, 0.5)
    }

    function test_resizedWindowKeepsTheScreenInView_data() {
        return [
            { tag: "progress", finish: false, screens: 1 },
            { tag: "main screen", finish: true, screens: 2 }
        ]
    }

    function test_resizedWindowKeepsTheScreenInView(data) {
        var root = createRoot()
        mouseClick(item(root, "loginbutton"))
        if (data.finish)
            vyLogic.downloadStatusUpdated(2, "Downloading finished")
        waitForRest(root, -800 * data.screens)
        root.width = 640
        compare(root.x, -640 * data.screens)
    }

    function test_longMessageStaysCentredAndUnwrapped() {
        var root = createRoot()
        var progress = item(root, "vyprogscreen")
        progress.statusMessage = new Array(60).join("Network error ")
        var message = item(root, "text1")
        verify(message.width > 800)
        compare(message.lineCount, 1)
        fuzzyCompare(Helpers.rectIn(message, progress)[0] + message.width / 2, 400, 0.5)
    }
}
