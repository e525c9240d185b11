/*
 * Qt Test cases pin down the behaviour of the ServiceData functions: reading resource lists,
 * finding inactive projects, looking up names by uuid, merging inactive-project replies into the
 * boxes, building the display list, and quoting bytes as the debug stream does. Each pair of slots
 * is data-driven: the `_data` slot declares columns and adds rows, and the slot with the same name
 * fetches one row per run. Fixtures are JSON text that `parse` turns into the nested QVariantMap
 * and QVariantList values the functions take. Display lists are compared through `render`, which
 * turns each entry into one line of text.
 */
#include "servicedata.h"

#include <QJsonDocument>
#include <QtTest>

using namespace ServiceData;

namespace {

// Turns a JSON fixture into a QVariant, with objects becoming QVariantMap and arrays QVariantList.
// A malformed fixture stops the whole run through qFatal, so a typo in test data never reaches the
// code under test as a quietly empty value.
QVariant parse(const QByteArray &json)
{
    // Empty input stands for "no value", so it yields an invalid QVariant without being parsed.
    if (json.isEmpty())
        return QVariant();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture at %d: %s", error.offset, json.constData());
    return document.toVariant();
}

// Builds a service-data map with the reply stored under the key "resources". Fixtures nest a
// second "resources" object inside, so projects sit at resources.resources.projects. An empty
// reply leaves the map without the key, which is what the "no resources reply" row needs.
QVariantMap withResources(const QByteArray &resourcesReply)
{
    QVariantMap serviceData;
    if (!resourcesReply.isEmpty())
        serviceData.insert(QStringLiteral("resources"), parse(resourcesReply));
    return serviceData;
}

QString shown(const QVariant &value)
{
    return value.isValid() ? value.toString() : QStringLiteral("<none>");
}

// One line per entry, so that a table row can state a whole list at a glance.
QStringList render(const QVariantList &dataModel)
{
    QStringList lines;
    for (const QVariant &item : dataModel) {
        const QVariantMap entry = item.toMap();
        // Headers carry only a name and are written as "[name]". Every other entry is treated as a
        // task.
        if (entry.value(QStringLiteral("itemType")).toInt() == ItemTypeHeader) {
            lines << QLatin1Char('[') + entry.value(QStringLiteral("name")).toString()
                    + QLatin1Char(']');
            continue;
        }
        // Only name and box go through `shown`. Project and context are plain text, so a task
        // without them shows empty fields. For example, the "Call" task renders as "Call | inbox |
        // |  | 5".
        lines << QStringList { shown(entry.value(QStringLiteral("name"))),
                               shown(entry.value(QStringLiteral("box"))),
                               entry.value(QStringLiteral("project")).toString(),
                               entry.value(QStringLiteral("context")).toString(),
                               entry.value(QStringLiteral("priority")).toString() }
                     .join(QLatin1String(" | "));
    }
    return lines;
}

// These are the eight headers that box order emits even when every box is empty, listed in their
// expected order. Later rows take the first seven with mid(0, 7) to end at "[waiting]".
const QStringList boxHeaders = { "[inbox]",     "[today]",   "[next]",    "[tomorrow]",
                                 "[scheduled]", "[someday]", "[waiting]", "[inactive projects]" };

// Duplicate and nameless contexts, an unknown context, a priority outside the
// range and as text, a task without title and an element that is no object.
const QByteArray account = R"({
    "resources": {"resources": {
        "contexts": [{"uuid": "c1", "name": "Home"}, {"uuid": "c2", "name": "Office"},
                     {"uuid": "c1", "name": "Home again"}, {"uuid": "c3"}],
        "projects": [{"uuid": "p1", "name": "Garden"},
                     {"uuid": "p2", "name": "Taxes", "status": "inactive"}]}},
    "inbox": {"entities": [
        {"title": "Dig", "attribute": "inbox", "context": "c1", "project": "p1", "priority": 3},
        {"title": "Call", "attribute": "inbox", "context": "c9", "priority": 5}]},
    "next": {"entities": [
        {"title": "File", "attribute": "next", "project": "p2", "context": "c2", "priority": "2"},
        {"attribute": "noplan", "priority": 1, "context": ""}]},
    "waiting": {"entities": [7]}
})";

} // namespace

// QTest runs each private slot in declaration order. A slot whose name ends in `_data` supplies
// the rows for the slot without that suffix.
class tst_ServiceData : public QObject
{
    Q_OBJECT

private slots:
    void collectInactiveProjects_data();
    void collectInactiveProjects();
    void lookUpName_data();
    void lookUpName();
    void merge_data();
    void merge();
    void displayList_data();
    void displayList();
    void taskEntryShape();
    void debugQuoted_data();
    void debugQuoted();
};

// Rows expect only the uuids of projects whose status is exactly the text "inactive", in list
// order. Any reply of the wrong shape gives an empty list.
void tst_ServiceData::collectInactiveProjects_data()
{
    QTest::addColumn<QByteArray>("resourcesReply");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("no resources reply") << QByteArray() << QStringList();
    QTest::newRow("reply not an object")
        << QByteArray(R"([{"resources": {"projects": [{"uuid": "a", "status": "inactive"}]}}])")
        << QStringList();
    // Projects at the top level of the reply are not found; only the inner "resources" object is
    // searched.
    QTest::newRow("no inner resources")
        << QByteArray(R"({"projects": [{"uuid": "a", "status": "inactive"}]})") << QStringList();
    QTest::newRow("projects not a list")
        << QByteArray(R"({"resources": {"projects": {"uuid": "a", "status": "inactive"}}})")
        << QStringList();
    // The comparison is case-sensitive and untrimmed. Null, array and missing statuses never
    // match, so of nine projects only "yes" is returned.
    QTest::newRow("only the exact text counts") << QByteArray(R"({"resources": {"projects": [
            {"uuid": "a", "status": "Inactive"}, {"uuid": "b", "status": "INACTIVE"},
            {"uuid": "c", "status": " inactive"}, {"uuid": "d", "status": "inactive "},
            {"uuid": "e", "status": "active"}, {"uuid": "f"}, {"uuid": "g", "status": null},
            {"uuid": "h", "status": ["inactive"]}, {"uuid": "yes", "status": "inactive"}]}})")
                                                << QStringList { "yes" };
    // No sorting and no removal of duplicates: b, a, b stays b, a, b.
    QTest::newRow("list order, duplicates twice") << QByteArray(R"({"resources": {"projects": [
            {"uuid": "b", "status": "inactive"}, {"uuid": "a", "status": "inactive"},
            {"uuid": "b", "status": "inactive"}]}})")
                                                  << QStringList { "b", "a", "b" };
    // The uuid is read as text, so a missing uuid gives "" and the number 7 gives "7".
    QTest::newRow("uuid absent or a number") << QByteArray(R"({"resources": {"projects": [
            {"name": "loose", "status": "inactive"}, {"uuid": 7, "status": "inactive"}]}})")
                                             << QStringList { "", "7" };
    // Elements that are not objects have no status and drop out, even the bare string "inactive".
    QTest::newRow("elements that are no object") << QByteArray(R"({"resources": {"projects": [
            "inactive", ["inactive"], 3, {"uuid": "z", "status": "inactive"}]}})")
                                                 << QStringList { "z" };
}

void tst_ServiceData::collectInactiveProjects()
{
    QFETCH(QByteArray, resourcesReply);
    QFETCH(QStringList, expected);

    const QVariantMap serviceData = withResources(resourcesReply);
    // Covers resourceList and collectInactiveProjects together. The first extracts the "projects"
    // list from the map, and the second filters it.
    QCOMPARE(ServiceData::collectInactiveProjects(resourceList(serviceData, "projects")), expected);
}

// Rows expect a linear scan that stops at the first record whose uuid text equals the argument
// exactly, returning that record's name as text. No match, or a match without a name, gives "".
void tst_ServiceData::lookUpName_data()
{
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<QString>("uuid");
    QTest::addColumn<QString>("expected");

    QTest::newRow("first match wins")
        << QByteArray(R"([{"uuid": "a", "name": "First"}, {"uuid": "a", "name": "Second"}])") << "a"
        << "First";
    // The first match ends the search even when it has no name, so "Later" is never reached and
    // the result is "".
    QTest::newRow("first match has no name")
        << QByteArray(R"([{"uuid": "a"}, {"uuid": "a", "name": "Later"}])") << "a"
        << "";
    QTest::newRow("no match") << QByteArray(R"([{"uuid": "a", "name": "A"}])") << "b"
                              << "";
    QTest::newRow("empty list") << QByteArray("[]") << "a"
                                << "";
    QTest::newRow("case matters") << QByteArray(R"([{"uuid": "ABC", "name": "x"}])") << "abc"
                                  << "";
    QTest::newRow("no trimming") << QByteArray(R"([{"uuid": "a ", "name": "x"}])") << "a"
                                 << "";
    // A missing uuid reads as "", so an empty argument matches the first record without one.
    // "Loose" wins over "B", which comes after it.
    QTest::newRow("empty uuid finds record without uuid") << QByteArray(
        R"([{"uuid": "a", "name": "A"}, {"name": "Loose"}, {"uuid": "", "name": "B"}])")
                                                          << ""
                                                          << "Loose";
    QTest::newRow("empty uuid finds empty uuid")
        << QByteArray(R"([{"uuid": "a", "name": "A"}, {"uuid": "", "name": "Blank"}])") << ""
        << "Blank";
    QTest::newRow("empty uuid, every record has one")
        << QByteArray(R"([{"uuid": "a", "name": "A"}])") << ""
        << "";
    // The array element reads as an empty record, so its uuid is "" and it matches first. Its
    // empty name is returned, not "Loose".
    QTest::newRow("element that is no object reads as empty")
        << QByteArray(R"([["a"], {"name": "Loose"}])") << ""
        << "";
    // Both uuid and name are compared and returned as text, so uuid 12 matches "12" and name 5
    // comes back as "5".
    QTest::newRow("numbers read as text") << QByteArray(R"([{"uuid": 12, "name": 5}])") << "12"
                                          << "5";
}

void tst_ServiceData::lookUpName()
{
    QFETCH(QByteArray, records);
    QFETCH(QString, uuid);
    QFETCH(QString, expected);

    QCOMPARE(ServiceData::lookUpName(parse(records).toList(), uuid), expected);
}

// Rows expect every task in each reply's "entities" list to be appended to the box named by its
// attribute, with the attribute rewritten to that box's name. Other keys of the task and of the
// box are kept.
void tst_ServiceData::merge_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("replies");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("no replies") << QByteArray(R"({"next": {"entities": [{"title": "A"}]}})")
                                << QByteArray("[]")
                                << QByteArray(R"({"next": {"entities": [{"title": "A"}]}})");
    // The attributes "next", "waiting" and "someday" keep their box, and "noplan" goes to
    // "someday". Everything else goes to "scheduled": other box names, "Next", "", a missing
    // attribute, the number 4 and "next ". For example, title 3 lands in someday with attribute
    // "someday", and title 6 ("today") lands in scheduled.
    QTest::newRow("routing by attribute") << QByteArray("{}") << QByteArray(R"([{"entities": [
            {"title": 1, "attribute": "next"}, {"title": 2, "attribute": "waiting"},
            {"title": 3, "attribute": "noplan"}, {"title": 4, "attribute": "someday"},
            {"title": 5, "attribute": "inbox"}, {"title": 6, "attribute": "today"},
            {"title": 7, "attribute": "tomorrow"}, {"title": 8, "attribute": "Next"},
            {"title": 9, "attribute": ""}, {"title": 10}, {"title": 11, "attribute": "scheduled"},
            {"title": 12, "attribute": 4}, {"title": 13, "attribute": "next "}]}])")
                                          << QByteArray(R"({
            "next": {"entities": [{"title": 1, "attribute": "next"}]},
            "waiting": {"entities": [{"title": 2, "attribute": "waiting"}]},
            "someday": {"entities": [{"title": 3, "attribute": "someday"}]},
            "scheduled": {"entities": [
                {"title": 4, "attribute": "scheduled"}, {"title": 5, "attribute": "scheduled"},
                {"title": 6, "attribute": "scheduled"}, {"title": 7, "attribute": "scheduled"},
                {"title": 8, "attribute": "scheduled"}, {"title": 9, "attribute": "scheduled"},
                {"title": 10, "attribute": "scheduled"}, {"title": 11, "attribute": "scheduled"},
                {"title": 12, "attribute": "scheduled"}, {"title": 13, "attribute": "scheduled"}]}
            })");
    // Merged tasks follow the box's existing tasks, in reply order and then task order. The box's
    // "page" key survives.
    QTest::newRow("after the box's own tasks, in project order")
        << QByteArray(R"({"next": {"page": 1, "entities": [{"title": "own"}]}})")
        << QByteArray(R"([{"entities": [{"title": "p1", "attribute": "next"}]},
                          {"entities": [{"title": "p2 a", "attribute": "next"},
                                        {"title": "p2 b", "attribute": "next"}]}])")
        << QByteArray(R"({"next": {"page": 1, "entities": [{"title": "own"},
            {"title": "p1", "attribute": "next"}, {"title": "p2 a", "attribute": "next"},
            {"title": "p2 b", "attribute": "next"}]}})");
    // No removal of duplicates: the same task in two replies is appended twice, after the copy
    // already there.
    QTest::newRow("same project twice, merged twice")
        << QByteArray(R"({"waiting": {"entities": [{"uuid": "t"}]}})")
        << QByteArray(R"([{"entities": [{"uuid": "t", "attribute": "waiting"}]},
                          {"entities": [{"uuid": "t", "attribute": "waiting"}]}])")
        << QByteArray(R"({"waiting": {"entities": [{"uuid": "t"},
            {"uuid": "t", "attribute": "waiting"}, {"uuid": "t", "attribute": "waiting"}]}})");
    // Only "attribute" changes; nested values such as "notes" stay as they were.
    QTest::newRow("task keeps its other keys")
        << QByteArray("{}")
        << QByteArray(R"([{"entities": [{"title": "T", "uuid": "u", "project": "p", "priority": 2,
                                         "notes": {"a": [1]}, "attribute": "noplan"}]}])")
        << QByteArray(R"({"someday": {"entities": [{"title": "T", "uuid": "u", "project": "p",
            "priority": 2, "notes": {"a": [1]}, "attribute": "someday"}]}})");
    // Each non-object element is read as an empty task. It has no attribute, so each becomes
    // {"attribute": "scheduled"}, one for each of the four.
    QTest::newRow("element that is no object")
        << QByteArray("{}") << QByteArray(R"([{"entities": [5, "next", ["next"], null]}])")
        << QByteArray(R"({"scheduled": {"entities": [{"attribute": "scheduled"},
            {"attribute": "scheduled"}, {"attribute": "scheduled"}, {"attribute": "scheduled"}]}})");
    // A box value that is not an object is replaced by a new object holding only "entities".
    QTest::newRow("box that is no object is replaced")
        << QByteArray(R"({"scheduled": [1, 2], "next": "text"})")
        << QByteArray(R"([{"entities": [{"title": "s"}, {"title": "n", "attribute": "next"}]}])")
        << QByteArray(R"({"scheduled": {"entities": [{"title": "s", "attribute": "scheduled"}]},
                          "next": {"entities": [{"title": "n", "attribute": "next"}]}})");
    QTest::newRow("box without entities keeps its other keys")
        << QByteArray(R"({"waiting": {"count": 0, "more": false}})")
        << QByteArray(R"([{"entities": [{"attribute": "waiting"}]}])")
        << QByteArray(R"({"waiting": {"count": 0, "more": false,
                                      "entities": [{"attribute": "waiting"}]}})");
    // A non-list "entities" value is replaced by the new list, while the sibling key "x" stays.
    QTest::newRow("entities that are no list are replaced")
        << QByteArray(R"({"next": {"entities": {"title": "x"}, "x": 1}})")
        << QByteArray(R"([{"entities": [{"attribute": "next"}]}])")
        << QByteArray(R"({"next": {"entities": [{"attribute": "next"}], "x": 1}})");
    // Boxes that receive no task are left untouched even when malformed, as is "resources". A box
    // that did not exist is created.
    QTest::newRow("boxes that receive nothing stay as they were")
        << QByteArray(R"({"next": "odd", "someday": [3], "inbox": {"entities": [{"title": "i"}]},
                          "resources": {"resources": {"projects": []}}})")
        << QByteArray(R"([{"entities": [{"attribute": "waiting"}]}])")
        << QByteArray(R"({"next": "odd", "someday": [3], "inbox": {"entities": [{"title": "i"}]},
                          "resources": {"resources": {"projects": []}},
                          "waiting": {"entities": [{"attribute": "waiting"}]}})");
    // A reply that is not an object, or that lacks an "entities" list, contributes nothing. A list
    // under any other key such as "tasks" is ignored.
    QTest::newRow("replies without a task list add nothing")
        << QByteArray(R"({"next": {"entities": []}})")
        << QByteArray(R"([[{"entities": [{"attribute": "next"}]}], "x", null,
                          {"tasks": [{"attribute": "next"}]},
                          {"entities": {"attribute": "next"}}])")
        << QByteArray(R"({"next": {"entities": []}})");
}

void tst_ServiceData::merge()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, replies);
    QFETCH(QByteArray, after);

    QVariantMap serviceData = parse(before).toMap();
    const QVariantList projectReplies = parse(replies).toList();
    // The map is changed in place through its reference, so it is compared afterwards with the
    // expected state.
    mergeInactiveProjectTasks(serviceData, projectReplies);

    QCOMPARE(serviceData, parse(after).toMap());
    // The replies keep what the service sent, their attributes included.
    QCOMPARE(projectReplies, parse(replies).toList());
}

// Order arrives as a plain int. The rows with 7, -1 and 4 expect the same output as box order.
void tst_ServiceData::displayList_data()
{
    QTest::addColumn<QByteArray>("serviceData");
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("nothing, by box") << QByteArray("{}") << int(OrderByBox) << boxHeaders;
    QTest::newRow("nothing, order 7") << QByteArray("{}") << 7 << boxHeaders;
    QTest::newRow("nothing, order -1") << QByteArray("{}") << -1 << boxHeaders;
    // With no resources, the context order has only its closing "[No context]" header. The project
    // order likewise has only "[No project]". The priority order always has its four fixed
    // headers.
    QTest::newRow("nothing, by context")
        << QByteArray("{}") << int(OrderByContext) << QStringList { "[No context]" };
    QTest::newRow("nothing, by project")
        << QByteArray("{}") << int(OrderByProject) << QStringList { "[No project]" };
    QTest::newRow("nothing, by priority") << QByteArray("{}") << int(OrderByPriority)
                                          << QStringList { "[Priority: High]", "[Priority: Medium]",
                                                           "[Priority: Low]", "[Priority: None]" };

    // Tasks appear under their box in entity order, but the box column shows the task's own
    // attribute, so the "noplan" task sits under "[next]". The waiting element 7 becomes a task
    // with every field absent and priority 0. The text priority "2" shows as 2, and project and
    // context names come from uuid lookups: p1 gives Garden, c1 gives Home, and c9 gives nothing.
    const QStringList byBox = { "[inbox]",
                                "Dig | inbox | Garden | Home | 3",
                                "Call | inbox |  |  | 5",
                                "[today]",
                                "[next]",
                                "File | next | Taxes | Office | 2",
                                "<none> | noplan |  |  | 1",
                                "[tomorrow]",
                                "[scheduled]",
                                "[someday]",
                                "[waiting]",
                                "<none> | <none> |  |  | 0",
                                "[inactive projects]" };
    QTest::newRow("account, by box") << account << int(OrderByBox) << byBox;
    QTest::newRow("account, order 4") << account << 4 << byBox;
    // One header per context entry in resource order, duplicates included, so c1 puts Dig under
    // both "[Home]" and "[Home again]". The nameless c3 gives "[]" with no tasks. "[No context]"
    // takes tasks whose context text is empty. "Call", with the unknown c9, appears under no
    // header.
    QTest::newRow("account, by context") << account << int(OrderByContext)
                                         << QStringList { "[Home]",
                                                          "Dig | inbox | Garden | Home | 3",
                                                          "[Office]",
                                                          "File | next | Taxes | Office | 2",
                                                          "[Home again]",
                                                          "Dig | inbox | Garden | Home | 3",
                                                          "[]",
                                                          "[No context]",
                                                          "<none> | noplan |  |  | 1",
                                                          "<none> | <none> |  |  | 0" };
    // Projects are listed whatever their status, so inactive Taxes still gets a header. Tasks
    // whose project is missing or unknown go under "[No project]".
    QTest::newRow("account, by project") << account << int(OrderByProject)
                                         << QStringList { "[Garden]",
                                                          "Dig | inbox | Garden | Home | 3",
                                                          "[Taxes]",
                                                          "File | next | Taxes | Office | 2",
                                                          "[No project]",
                                                          "Call | inbox |  |  | 5",
                                                          "<none> | noplan |  |  | 1",
                                                          "<none> | <none> |  |  | 0" };
    // Priority 3 is High, 2 Medium, 1 Low and 0 None. "Call", with priority 5, appears under no
    // header.
    QTest::newRow("account, by priority")
        << account << int(OrderByPriority)
        << QStringList { "[Priority: High]",   "Dig | inbox | Garden | Home | 3",
                         "[Priority: Medium]", "File | next | Taxes | Office | 2",
                         "[Priority: Low]",    "<none> | noplan |  |  | 1",
                         "[Priority: None]",   "<none> | <none> |  |  | 0" };

    const QByteArray looseContext = R"({
        "resources": {"resources": {"contexts": [{"name": "Anywhere"}, {"uuid": "c1", "name": "Home"}]}},
        "today": {"entities": [{"title": "a", "context": "c1"}, {"title": "b"},
                               {"title": "c", "context": null}]}})";
    // A context without a uuid matches tasks whose context is missing or null, since both read as
    // "". So b and c appear under "[Anywhere]", show "Anywhere" as their context, and also appear
    // again under "[No context]".
    QTest::newRow("context without uuid takes the tasks without one")
        << looseContext << int(OrderByContext)
        << QStringList { "[Anywhere]",
                         "b | <none> |  | Anywhere | 0",
                         "c | <none> |  | Anywhere | 0",
                         "[Home]",
                         "a | <none> |  | Home | 0",
                         "[No context]",
                         "b | <none> |  | Anywhere | 0",
                         "c | <none> |  | Anywhere | 0" };
    // The array element becomes a context with an empty uuid and no name, so it opens "[]" and
    // takes task b.
    QTest::newRow("context that is no object is a nameless context without uuid")
        << QByteArray(
               R"({"resources": {"resources": {"contexts": [["c1"], {"uuid": "c1", "name": "Home"}]}},
            "today": {"entities": [{"title": "a", "context": "c1"}, {"title": "b"}]}})")
        << int(OrderByContext) << QStringList { "[]",           "b | <none> |  |  | 0",
                                                "[Home]",       "a | <none> |  | Home | 0",
                                                "[No context]", "b | <none> |  |  | 0" };
    // Task a, with project "", appears under both "[Blank]" and "[No project]". Task b, with the
    // unknown project "p", appears nowhere.
    QTest::newRow("project without uuid takes the tasks without one")
        << QByteArray(R"({"resources": {"resources": {"projects": [{"uuid": "", "name": "Blank"}]}},
            "someday": {"entities": [{"title": "a", "project": ""}, {"title": "b", "project": "p"}]}})")
        << int(OrderByProject)
        << QStringList { "[Blank]", "a | <none> | Blank |  | 0", "[No project]",
                         "a | <none> | Blank |  | 0" };
    // Uuids are compared as text, so the number 42 matches both "42" and 42.
    QTest::newRow("numbers match their text")
        << QByteArray(
               R"({"resources": {"resources": {"contexts": [{"uuid": 42, "name": "Answer"}]}},
            "inbox": {"entities": [{"title": "a", "context": "42"}, {"title": "b", "context": 42}]}})")
        << int(OrderByContext)
        << QStringList { "[Answer]", "a | <none> |  | Answer | 0", "b | <none> |  | Answer | 0",
                         "[No context]" };
    // Priorities are read as integers: "3" becomes 3, while "high" and null become 0. The value -1
    // falls under no header, so "minus" is missing from the list.
    QTest::newRow("priorities read as integers")
        << QByteArray(R"({"waiting": {"entities": [{"title": "text", "priority": "3"},
            {"title": "word", "priority": "high"}, {"title": "none"}, {"title": "null", "priority": null},
            {"title": "minus", "priority": -1}]}})")
        << int(OrderByPriority)
        << QStringList { "[Priority: High]",        "text | <none> |  |  | 3",
                         "[Priority: Medium]",      "[Priority: Low]",
                         "[Priority: None]",        "word | <none> |  |  | 0",
                         "none | <none> |  |  | 0", "null | <none> |  |  | 0" };
    // A resources value that is not an object yields no contexts. Task a has the non-empty context
    // "c", so it is not listed under "[No context]" either.
    QTest::newRow("resources not an object")
        << QByteArray(R"({"resources": [{"resources": {"contexts": [{"uuid": "c", "name": "C"}]}}],
            "next": {"entities": [{"title": "a", "context": "c"}]}})")
        << int(OrderByContext) << QStringList { "[No context]" };
    // Boxes whose value is not an object holding an "entities" list yield only their header.
    QTest::newRow("boxes without a task list")
        << QByteArray(R"({"inbox": [{"entities": [{"title": "a"}]}], "today": {"count": 1},
            "next": {"entities": {"title": "x"}}, "tomorrow": "x", "waiting": null})")
        << int(OrderByBox) << boxHeaders;

    // The chain never stores tasks there, but the list reads it as it reads any box.
    const QByteArray underInactiveProjects = R"({
        "resources": {"resources": {"contexts": [{"uuid": "c1", "name": "Home"}],
                                    "projects": [{"uuid": "p1", "name": "Garden"}]}},
        "inactive projects": {"entities": [
            {"title": "stray", "attribute": "next", "context": "c1", "project": "p1", "priority": 2},
            {"title": "loose"}]},
        "waiting": {"entities": [{"title": "own", "context": "c1", "project": "p1", "priority": 2}]}
    })";
    const QString own = "own | <none> | Garden | Home | 2";
    const QString stray = "stray | next | Garden | Home | 2";
    const QString loose = "loose | <none> |  |  | 0";
    // Box order lists the inactive-projects tasks under the last header, after waiting's "own".
    QTest::newRow("inactive projects, by box")
        << underInactiveProjects << int(OrderByBox)
        << boxHeaders.mid(0, 7) + QStringList { own, "[inactive projects]", stray, loose };
    QTest::newRow("inactive projects, by context")
        << underInactiveProjects << int(OrderByContext)
        << QStringList { "[Home]", own, stray, "[No context]", loose };
    QTest::newRow("inactive projects, by project")
        << underInactiveProjects << int(OrderByProject)
        << QStringList { "[Garden]", own, stray, "[No project]", loose };
    QTest::newRow("inactive projects, by priority")
        << underInactiveProjects << int(OrderByPriority)
        << QStringList { "[Priority: High]", "[Priority: Medium]", own,  stray,
                         "[Priority: Low]",  "[Priority: None]",   loose };
}

// Building the list a second time from the same map must give an equal list, so the result depends
// only on the map and the order.
void tst_ServiceData::displayList()
{
    QFETCH(QByteArray, serviceData);
    QFETCH(int, order);
    QFETCH(QStringList, expected);

    const QVariantMap data = parse(serviceData).toMap();
    const QVariantList dataModel = buildDisplayList(data, order);
    QCOMPARE(render(dataModel), expected);
    QCOMPARE(buildDisplayList(data, order), dataModel);
}

// Checks the exact keys and value types of each entry, not only their text. The size of 10 is the
// eight box headers plus the two inbox tasks. QVariantMap keeps its keys sorted, so the key lists
// are compared in alphabetical order.
void tst_ServiceData::taskEntryShape()
{
    const QVariantMap serviceData = parse(R"({"resources": {"resources": {
            "projects": [{"uuid": "p", "name": "P"}]}},
        "inbox": {"entities": [{"attribute": "inbox"},
            {"title": 12, "attribute": 5, "priority": "3", "project": "p", "extra": 1}]}})")
                                        .toMap();
    const QVariantList dataModel = buildDisplayList(serviceData, OrderByBox);
    QCOMPARE(dataModel.size(), 10);

    const QVariantMap header = dataModel.at(0).toMap();
    QCOMPARE(header.keys(), QStringList({ "itemType", "name" }));
    QCOMPARE(header.value("itemType").userType(), int(QMetaType::Int));
    QCOMPARE(header.value("itemType").toInt(), int(ItemTypeHeader));
    QCOMPARE(header.value("name").userType(), int(QMetaType::QString));

    const QStringList taskKeys = { "box", "context", "itemType", "name", "priority", "project" };
    const QVariantMap untitled = dataModel.at(1).toMap();
    QCOMPARE(untitled.keys(), taskKeys);
    QCOMPARE(untitled.value("itemType").userType(), int(QMetaType::Int));
    QCOMPARE(untitled.value("itemType").toInt(), int(ItemTypeTask));
    // A missing title stays an invalid QVariant, not an empty string. Project and context are
    // QString even when absent.
    QVERIFY(!untitled.value("name").isValid());
    QCOMPARE(untitled.value("box"), QVariant("inbox"));
    QCOMPARE(untitled.value("priority").userType(), int(QMetaType::Int));
    QCOMPARE(untitled.value("project").userType(), int(QMetaType::QString));
    QCOMPARE(untitled.value("context").userType(), int(QMetaType::QString));

    // Title and attribute go in as the service sent them; priority becomes an int.
    const QVariantMap numeric = dataModel.at(2).toMap();
    QCOMPARE(numeric.keys(), taskKeys);
    QCOMPARE(
        numeric.value("name"),
        serviceData.value("inbox").toMap().value("entities").toList().at(1).toMap().value("title"));
    // The title 12 and attribute 5 keep their non-string types. The "extra" key is not copied, as
    // the exact key list shows.
    QVERIFY(numeric.value("name").userType() != QMetaType::QString);
    QVERIFY(numeric.value("box").userType() != QMetaType::QString);
    QCOMPARE(numeric.value("priority"), QVariant(3));
    QCOMPARE(numeric.value("priority").userType(), int(QMetaType::Int));
    QCOMPARE(numeric.value("project"), QVariant("P"));
}

// Rows feed debugQuoted bytes whose quoting depends on context: printable text, quotes and
// backslashes, control bytes, and escaped bytes directly followed by characters that are hex
// digits.
void tst_ServiceData::debugQuoted_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray everyByte;
    for (int byte = 0; byte < 256; ++byte)
        everyByte += char(byte);
    QByteArray everyPair;
    // The first byte steps by 7 through 0..252, giving 37 values, each followed by all 256
    // seconds: 9472 pairs in 18944 bytes.
    for (int first = 0; first < 256; first += 7) {
        for (int second = 0; second < 256; ++second)
            everyPair += char(first) + QByteArray(1, char(second));
    }
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("plain ASCII") << QByteArray(R"({"entities":[{"title":"Water the plants"}]})");
    QTest::newRow("quotes and backslashes") << QByteArray(R"("a\"b\\c" \)");
    QTest::newRow("control characters") << QByteArray("\b\f\n\r\t\v\x1b\x7f x");
    // The literals are split after each escape because C++ would otherwise read the following hex
    // digits, as in "\xa9A", into the escape itself.
    QTest::newRow("UTF-8 then hex digits") << QByteArray("caf\xc3\xa9 \xc3\xa9"
                                                         "Abc \xe6\x97\xa5"
                                                         "9f");
    QTest::newRow("escape at the end") << QByteArray("end\xff");
    QTest::newRow("every byte") << everyByte;
    QTest::newRow("every pair") << everyPair;
    // Long bodies are quoted in pieces; an escape must still see the digit
    // that follows it across the seam.
    QTest::newRow("escape before a digit across a seam")
            << QByteArray(64 * 1024 - 1, 'a') + "\xe9" "7" + QByteArray(200 * 1024, '\n');
}

// Byte for byte what the debug stream writes for a byte array item.
void tst_ServiceData::debugQuoted()
{
    QFETCH(QByteArray, bytes);
    QString streamed;
    // The temporary QDebug writes into the string when it is destroyed at the end of the
    // statement, so `streamed` is complete before the comparison. nospace() keeps the stream from
    // adding a trailing space.
    QDebug(&streamed).nospace() << bytes;
    QCOMPARE(ServiceData::debugQuoted(bytes), streamed.toLatin1());
}

// Supplies main with a QCoreApplication and no GUI. The moc include is needed because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(tst_ServiceData)
#include "tst_servicedata.moc"
