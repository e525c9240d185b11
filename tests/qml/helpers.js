.pragma library

// The rectangle an item takes, in the coordinates of another item.
function rectIn(item, reference) {
    var topLeft = item.mapToItem(reference, 0, 0)
    return [topLeft.x, topLeft.y, topLeft.x + item.width, topLeft.y + item.height]
}

function isText(item) {
    return item.textFormat !== undefined && item.font !== undefined && typeof item.text === "string"
}

function descendants(item) {
    var found = []
    for (var i = 0; i < item.children.length; ++i) {
        var child = item.children[i]
        found.push(child)
        found = found.concat(descendants(child))
    }
    return found
}

// The texts a row shows, left to right, each with its place in the row.
function shownTexts(row) {
    var texts = descendants(row).filter(function (item) {
        return isText(item) && item.visible && item.width > 0
    }).map(function (item) {
        var place = item.mapToItem(row, 0, 0)
        return { item: item, text: item.text, x: place.x, y: place.y }
    })
    texts.sort(function (a, b) { return a.x - b.x })
    return texts
}

function textsOf(row) {
    return shownTexts(row).map(function (shown) { return shown.text })
}

// The coloured priority bar of a task row, or null for a heading.
function priorityBar(row) {
    var bars = descendants(row).filter(function (item) { return item.priorityval !== undefined })
    return bars.length > 0 ? bars[0] : null
}
