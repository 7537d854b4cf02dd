/*
 * Checks the router from the outside: how location texts are parsed and matched, what each
 * operation does to the root stack and the branch stacks, when the redirect runs, and where the
 * focus goes. Most tests take their routes from a Table, whose builders and redirect write what
 * they were given back into it, so the Table is declared before the Router and has to outlive it.
 * run() plays a short script of operations, stackOf() writes the resulting stacks as one line and
 * shown() names the page on screen. shown() needs a Shown object first, since widgets in a window
 * that is not shown do not count as visible.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <stdexcept>

#include "platform/router/router.h"

using namespace platform::router;

namespace {

// The tests expect the router just to carry these numbers from the route's pageBuilder to
// Page::kind().
constexpr int kindSlide = 2;
constexpr int kindDialog = 3;

// A sample table: top-level routes around one shell of five branches; branch 1 has a second
// route so that a branch stack can grow.
struct Table {
    std::optional<QString> status; // the redirect's input: "out" guards everything
    QStringList redirectSaw;       // the locations the redirect was given
    std::vector<RouteState> built; // every state a builder got
    int shellsBuilt = 0;
    // Asked before the `status` guard; its answer, if it gives one, wins.
    std::function<std::optional<QString>(const Location&)> extraRedirect;

    QWidget* screen(const RouteState& s)
    {
        // A copy is kept, so a test can still look at a state after its page is gone. A reference
        // into this vector lasts only until the next page is built.
        built.push_back(s);
        auto* label = new QLabel(s.location.uri);
        // The text shows the actual location and the object name the pattern, so a widget can be
        // traced to both.
        label->setObjectName(s.pattern);
        return label;
    }

    RouterConfig config(QString initial = QStringLiteral("/home"))
    {
        // `plain` holds only `this` and is copied into the routes, so the Table must not move
        // while a router uses it. `branch` refers to locals of this function, which is fine
        // because it is called only before config() returns.
        auto plain = [this](const RouteState& s) { return screen(s); };
        auto branch = [&](const QString& path) {
            return ShellBranch{.routes = {Route{.path = path, .builder = plain}}};
        };
        // Order matters, because the first matching route wins: "/task/new" stands before
        // "/task/:id", which would otherwise take "new" as an id.
        return RouterConfig{
            .routes =
                {
                    Route{.path = "/signin", .builder = plain},
                    Route{.path = "/task/new",
                          .pageBuilder =
                              [this](const RouteState& s) { return new Page(screen(s), s.pageKey, kindDialog); }},
                    Route{.path = "/task/:id/edit", .builder = plain},
                    Route{.path = "/task/:id",
                          .pageBuilder =
                              [this](const RouteState& s) { return new Page(screen(s), s.pageKey, kindSlide); }},
                    ShellRoute{.branches = {branch("/home"),
                                            ShellBranch{.routes = {Route{.path = "/projects", .builder = plain},
                                                                   Route{.path = "/projects/:id", .builder = plain}}},
                                            branch("/buying"), branch("/chat"), branch("/more")},
                               .builder =
                                   [this](NavigationShell& shell) {
                                       // Lets a test tell a shell that was kept from one that was
                                       // built again.
                                       ++shellsBuilt;
                                       auto* frame = new QWidget;
                                       frame->setObjectName("appShell");
                                       auto* layout = new QVBoxLayout(frame);
                                       layout->addWidget(&shell);
                                       // This label stands beside the shell and outside the branch
                                       // pages; PagesFindTheirRouter uses it to look up the router
                                       // from there.
                                       auto* tabs = new QLabel("tabs");
                                       tabs->setObjectName("tabs");
                                       layout->addWidget(tabs);
                                       return frame;
                                   }},
                    Route{.path = "/chat/:room", .builder = plain},
                    Route{.path = "/r/:n", .builder = plain},
                    Route{.path = "/boom",
                          .builder = [](const RouteState&) -> QWidget* { throw std::runtime_error("no"); }},
                },
            .initialLocation = initial,
            .redirect = [this](const Location& loc) -> std::optional<QString> {
                // Noted before any decision, so the log holds every question, also those about a
                // location that a redirect led to. Only the path is kept, without the query.
                redirectSaw << loc.path;
                if (extraRedirect)
                    if (auto to = extraRedirect(loc))
                        return to;
                // "/signin" itself is let through, which ends the chain: "/home" is sent to
                // "/signin", that is asked about in turn, and stays.
                if (status == QStringLiteral("out") && loc.path != "/signin")
                    return QStringLiteral("/signin");
                return std::nullopt;
            },
        };
    }
};

// Null in two cases: the router has no shell, or the branch has not been visited and has no
// navigator yet.
Navigator* shellNav(const Router& r) { return r.shell() ? r.shell()->navigator(r.shell()->currentIndex()) : nullptr; }

// Knows the router's built-in error widget by its object name; a page made by a config's own
// errorBuilder gets no "!" in stackOf().
bool isError(const Page* p) { return p->child() && p->child()->objectName() == QLatin1String("routerError"); }

// "/signin [1: /projects /projects/7] /task/5!": the root stack, the shell as its current
// branch's stack, "!" for an error page.
QString stackOf(const Router& r)
{
    QStringList parts;
    for (const Page* p : r.root()->pages()) {
        // The page that holds the shell is recognized by the NavigationShell inside it, and the
        // stack of the current branch is written in its place. Other branches do not appear in the
        // text.
        if (p->findChild<NavigationShell*>()) {
            QStringList inner;
            if (const Navigator* nav = shellNav(r))
                for (const Page* q : nav->pages())
                    inner << q->location().uri;
            parts << QStringLiteral("[%1: %2]").arg(r.shell() ? r.shell()->currentIndex() : -1).arg(inner.join(' '));
        } else {
            parts << p->location().uri + (isError(p) ? "!" : "");
        }
    }
    return parts.join(' ');
}

// The location of the one page a user sees (the shell frame itself doesn't count).
QString shown(const Router& r)
{
    QStringList seen;
    // The search goes through the whole widget tree, so it also reaches the pages inside the
    // branches. A page in a hidden branch has a hidden ancestor and is not visible.
    for (const Page* p : r.root()->findChildren<Page*>())
        if (p->isVisible() && !p->findChild<NavigationShell*>())
            seen << p->location().uri;
    // Anything but exactly one visible page gives a text that equals no location, so the
    // comparison fails and its message lists what was visible.
    return seen.size() == 1 ? seen.first() : "several or none: " + seen.join(',');
}

// Only the constructor does something; nothing is hidden again when the object goes.
struct Shown {
    explicit Shown(Router& r)
    {
        r.root()->resize(400, 300);
        r.root()->show();
    }
};

// Steps are divided by ";" and each is a verb with at most one argument. "branch" always keeps the
// stack of the branch it goes to; "tap" acts like a tab button and asks for a reset when that
// branch is already the current one. "tap" reads the shell's index, so it needs a shell on the
// stack.
void run(Router& r, const QString& script)
{
    for (const QString& step : script.split(';', Qt::SkipEmptyParts)) {
        const QStringList w = step.trimmed().split(' ');
        // value() gives an empty string for a step without an argument, such as "pop".
        const QString arg = w.value(1);
        if (w[0] == "go")
            r.go(arg);
        else if (w[0] == "push")
            r.push(arg);
        else if (w[0] == "replace")
            r.replace(arg);
        else if (w[0] == "pop")
            r.pop();
        else if (w[0] == "branch")
            r.goBranch(arg.toInt(), false);
        else if (w[0] == "tap")
            r.goBranch(arg.toInt(), arg.toInt() == r.shell()->currentIndex());
        else
            ADD_FAILURE() << "bad step " << step.toStdString();
    }
}

} // namespace

TEST(RouterLocation, TableMatchesFirstRouteInOrder)
{
    Table table;
    Router r(table.config());
    // The path is cut at its slashes before it is decoded: in "/task/a%20b%2Fc" the encoded slash
    // stays inside one segment, and the id is "a b/c". Fixed segments are compared after decoding,
    // so "%6Eew" becomes "new" and finds "/task/new". An empty segment fills no parameter, so
    // "/task//edit" has no route, and case counts, so "/Signin" has none either. A missing first
    // slash and a single last one make no difference.
    struct Row {
        const char* location;
        const char* pattern; // "" for no route
        int branch;
        QHash<QString, QString> params;
    } rows[] = {
        {"/task/new", "/task/new", -1, {}},
        {"/task/new?project=5", "/task/new", -1, {}},
        {"/task/42", "/task/:id", -1, {{"id", "42"}}},
        {"/task/42/edit", "/task/:id/edit", -1, {{"id", "42"}}},
        {"/task/a%20b%2Fc", "/task/:id", -1, {{"id", "a b/c"}}},
        {"/task/%6Eew", "/task/new", -1, {}},
        {"/chat/%E2%82%AC", "/chat/:room", -1, {{"room", QString::fromUtf8("€")}}},
        {"/task/42#top", "/task/:id", -1, {{"id", "42"}}},
        {"task/42", "/task/:id", -1, {{"id", "42"}}},
        {"/home/", "/home", 0, {}},
        {"/projects/7?tab=plan", "/projects/:id", 1, {{"id", "7"}}},
        {"/more", "/more", 4, {}},
        {"/chat", "/chat", 3, {}},
        {"/task", "", -1, {}},
        {"/task//edit", "", -1, {}},
        {"//signin", "", -1, {}},
        {"/Signin", "", -1, {}},
        {"/nowhere", "", -1, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.location);
        const auto m = r.match(row.location);
        // An empty pattern means that no route may match, so there is nothing more to compare in
        // that row.
        if (!*row.pattern) {
            EXPECT_FALSE(m.has_value());
            continue;
        }
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->pattern, row.pattern);
        // -1 stands for a route outside the shell; otherwise this is the branch's place in the
        // shell's list, so "/more" gives 4.
        EXPECT_EQ(m->branch, row.branch);
        EXPECT_EQ(m->params, row.params);
    }
}

TEST(RouterLocation, QueryValuesByNameDecodedAbsentIsNone)
{
    // A name without a value gives an empty string and a name that is absent gives nullopt;
    // callers can tell the two apart. Of repeated names the first counts. Values are decoded after
    // the query is split, so the "%26" in the path row stays part of its value instead of starting
    // a new pair. What follows "#" does not belong to the query.
    struct Row {
        const char* location;
        const char* name;
        std::optional<QString> value;
    } rows[] = {
        {"/tasks?title=My%20tasks", "title", "My tasks"},
        {"/tasks?title=a&title=b", "title", "a"},
        {"/tasks?title=", "title", ""},
        {"/tasks?title", "title", ""},
        {"/tasks", "title", std::nullopt},
        {"/tasks?show=open", "title", std::nullopt},
        {"/tasks?path=%2Fapi%2Ftasks%3Fx%3D1%26y%3D2&show=1", "path", "/api/tasks?x=1&y=2"},
        {"/chat/org?title=%E2%82%AC%20%C3%BC", "title", QString::fromUtf8("€ ü")},
        {"/buy?lines=a,,b", "lines", "a,,b"},
        {"/x?a=1#b=2", "b", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.location);
        EXPECT_EQ(Location::parse(row.location).queryValue(row.name), row.value);
    }
    const Location loc = Location::parse("/signin/?next=x");
    EXPECT_EQ(loc.path, "/signin");
    EXPECT_EQ(loc.uri, "/signin?next=x");
    // An empty text reads as the root path.
    EXPECT_EQ(Location::parse("").uri, "/");
}

TEST(RouterLocation, TheCanonicalTextReadsBackAsItself)
{
    // Empty pieces between "&" signs are dropped, and a query with nothing left loses its "?". A
    // lone "=" is kept, as a pair whose name and value are both empty. In the last row the first
    // slash is added, the one before "?" goes, the double slash inside stays, and the space is
    // written as "%20".
    struct Row {
        const char* text;
        const char* uri;
    } rows[] = {
        {"/task/5?1&&&&&&&&&", "/task/5?1"},
        {"/a?x&&&", "/a?x"},
        {"/a?&", "/a"},
        {"/a?&&b=2&", "/a?b=2"},
        {"/a?=", "/a?="},
        {"/a?x=%26&y", "/a?x=%26&y"},
        {"task//7/?q=a b", "/task//7?q=a%20b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const Location once = Location::parse(row.text);
        EXPECT_EQ(once.uri, row.uri);
        // Reading the canonical text a second time must not change it, or one page could go by two
        // different texts.
        EXPECT_EQ(Location::parse(once.uri).uri, once.uri);
    }
}

TEST(Router, BuildersGetStateAndPageBuilderChoosesKind)
{
    Table table;
    Router r(table.config());
    r.push("/task/new?project=5&step=");
    // This reference points into a vector that the next push makes longer, so every check on `s`
    // has to stand before that push.
    const RouteState& s = table.built.back();
    EXPECT_EQ(s.pattern, "/task/new");
    EXPECT_EQ(s.location.path, "/task/new");
    EXPECT_EQ(s.query("project"), "5");
    EXPECT_EQ(s.query("step"), "");
    EXPECT_EQ(s.query("quotation"), std::nullopt);
    // The key comes from the path alone; the query is not part of it.
    EXPECT_EQ(s.pageKey, "/task/new");
    EXPECT_EQ(s.router, &r);
    // A page outside the shell belongs to the root navigator.
    EXPECT_EQ(s.navigator, r.root());
    EXPECT_EQ(r.topPage()->kind(), kindDialog);
    EXPECT_EQ(r.location(), "/task/new?project=5&step=");

    r.push("/task/a%20b");
    EXPECT_EQ(table.built.back().param("id"), "a b");
    EXPECT_EQ(r.topPage()->kind(), kindSlide);
    r.push("/signin");
    // A route with a plain builder gets the default kind; only a pageBuilder chooses its own.
    EXPECT_EQ(r.topPage()->kind(), Page::defaultKind);

    // The same location twice: two pages with keys unique in their stack.
    r.push("/task/5");
    r.push("/task/5");
    const auto pages = r.root()->pages();
    // Five pages were pushed on top of the first, so the two for "/task/5" are the last two in the
    // list, which runs from bottom to top.
    EXPECT_EQ(pages[pages.size() - 2]->key(), "/task/5");
    EXPECT_EQ(pages.last()->key(), "/task/5#2");
}

TEST(Router, StacksAfterEachOperation)
{
    // `go` starts the root stack anew, and `push` adds to it. A location in a branch brings the
    // branch's first page along, so "/projects/7" stands on "/projects". If the shell is already
    // in the stack, pushing a branch location goes back to it and drops the pages above: "push
    // /task/5; push /buying" leaves "[2: /buying]". `replace` swaps only the top page, but a
    // top-level location that replaces the bare shell takes the whole shell away. canPop is true
    // when either the root stack or the current branch has a page below.
    struct Row {
        const char* script;
        const char* stack;
        bool canPop;
    } rows[] = {
        {"", "[0: /home]", false},
        {"pop", "[0: /home]", false},
        {"push /task/5", "[0: /home] /task/5", true},
        {"push /task/5; pop", "[0: /home]", false},
        {"push /task/5; push /task/6?x=1", "[0: /home] /task/5 /task/6?x=1", true},
        {"go /task/5", "/task/5", false},
        {"push /task/5; go /task/6", "/task/6", false},
        {"go /projects/7", "[1: /projects /projects/7]", true},
        {"go /projects/7; pop", "[1: /projects]", false},
        {"push /projects/7", "[1: /projects /projects/7]", true},
        {"go /projects/7; push /projects", "[1: /projects /projects/7]", true},
        {"push /task/5; push /buying", "[2: /buying]", false},
        {"push /task/5; push /projects/7", "[1: /projects /projects/7]", true},
        {"go /signin; push /home", "/signin [0: /home]", true},
        {"go /signin; push /home; pop", "/signin", false},
        {"go /signin; push /projects/7; pop", "/signin [1: /projects]", true},
        {"push /task/5; replace /task/6", "[0: /home] /task/6", true},
        {"replace /task/6", "/task/6", false},
        {"go /projects/7; replace /projects/8", "[1: /projects /projects/8]", true},
        {"go /signin; replace /buying", "[2: /buying]", false},
        {"push /task/5; replace /buying", "[2: /buying]", false},
        {"go /nowhere", "/nowhere!", false},
        {"push /nowhere", "[0: /home] /nowhere!", true},
        {"push /boom", "[0: /home] /boom!", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.script);
        // Each row gets a fresh table and router, so no row depends on the one before it.
        Table table;
        Router r(table.config());
        Shown on(r);
        run(r, row.script);
        EXPECT_EQ(stackOf(r), row.stack);
        EXPECT_EQ(r.canPop(), row.canPop);
        // The page on screen and the reported location must agree in every row, the error pages
        // included.
        EXPECT_EQ(shown(r), r.location());
    }
}

TEST(Router, GoToBranchKeepsShellAndOtherBranches)
{
    Table table;
    Router r(table.config());
    Shown on(r);
    // Kept to show below, by address, that the same shell is still in use.
    NavigationShell* shell = r.shell();
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->branchCount(), 5);
    EXPECT_EQ(shell->navigator(1), nullptr); // built on first visit only

    run(r, "go /projects/7; push /task/5; go /home");
    EXPECT_EQ(r.shell(), shell);
    EXPECT_EQ(table.shellsBuilt, 1);
    EXPECT_EQ(stackOf(r), "[0: /home]");
    ASSERT_NE(shell->navigator(1), nullptr);
    // The hidden branch still has both its pages, while "/task/5", which stood above the shell, is
    // gone.
    EXPECT_EQ(shell->navigator(1)->pages().size(), 2);

    // A top-level go drops the shell; the next branch location builds a fresh one.
    run(r, "go /signin; go /projects");
    // From here on `shell` points to the shell that was dropped and must not be used.
    EXPECT_EQ(table.shellsBuilt, 2);
    EXPECT_EQ(stackOf(r), "[1: /projects]");
    EXPECT_EQ(shown(r), "/projects");
}

TEST(Router, BranchStacksKeptAcrossSwitchesAndTapResets)
{
    Table table;
    Router r(table.config());
    Shown on(r);
    // The spy listens to this one shell; a script that made the router build a new one would leave
    // it counting nothing.
    QSignalSpy indexes(r.shell(), &NavigationShell::currentIndexChanged);

    run(r, "push /projects/7");
    Page* projects = r.shell()->navigator(1)->pages().first();
    Page* project7 = r.topPage();
    Page* home = r.shell()->navigator(0)->pages().first();

    // Called without a second argument, goBranch() only switches and leaves the branch's stack as
    // it was.
    r.shell()->goBranch(0);
    EXPECT_EQ(shown(r), "/home");
    EXPECT_EQ(r.topPage(), home);
    EXPECT_EQ(r.location(), "/home");
    r.shell()->goBranch(1);
    EXPECT_EQ(r.topPage(), project7); // the same page, not rebuilt
    EXPECT_EQ(shown(r), "/projects/7");
    EXPECT_EQ(r.shell()->navigator(2), nullptr);

    // Tapping the current tab returns to its first page, which keeps its state.
    run(r, "tap 1");
    EXPECT_EQ(stackOf(r), "[1: /projects]");
    EXPECT_EQ(r.topPage(), projects);
    EXPECT_EQ(shown(r), "/projects");

    // Switching from a top-level page leaves it.
    run(r, "push /projects/8; push /task/5; branch 0; branch 1");
    // "/task/5" stood above the shell and went with the switch to branch 0; "/projects/8" is part
    // of branch 1 and was still there on the return.
    EXPECT_EQ(stackOf(r), "[1: /projects /projects/8]");

    EXPECT_EQ(indexes.size(), 5); // 1, 0, 1, then 0 and 1 again: only real changes
    EXPECT_EQ(indexes.first().first().toInt(), 1);
}

TEST(Router, RedirectRunsBeforeEveryNavigationAndOnRefreshOnly)
{
    Table table;
    // Set before the router is made, because its constructor already navigates to the initial
    // location and asks the redirect.
    table.status = "out";
    Router r(table.config());
    Shown on(r);
    EXPECT_EQ(table.redirectSaw, QStringList({"/home", "/signin"})); // the initial location
    EXPECT_EQ(stackOf(r), "/signin");

    // Each navigation asks with the path alone; a redirected push replaces the stack.
    table.redirectSaw.clear();
    run(r, "push /signin?next=x; push /task/5?tab=1; replace /chat/org; go /more");
    // The first push asks once, as "/signin" may stay. The other three ask twice each, for their
    // own location and then for "/signin", which makes seven entries.
    EXPECT_EQ(table.redirectSaw,
              QStringList({"/signin", "/task/5", "/signin", "/chat/org", "/signin", "/more", "/signin"}));
    EXPECT_EQ(stackOf(r), "/signin");

    // A change the router isn't told about changes nothing; pop runs no redirect.
    table.status = std::nullopt;
    table.redirectSaw.clear();
    // "/signin" is the only page, so this pop also leaves the stack as it is.
    r.pop();
    EXPECT_TRUE(table.redirectSaw.isEmpty());
    Page* before = r.topPage();
    r.refresh();
    EXPECT_EQ(table.redirectSaw, QStringList({"/signin"}));
    EXPECT_EQ(r.topPage(), before); // stays: not rebuilt

    r.push("/task/5");
    // Changed only after the push, which would otherwise have been redirected itself.
    table.status = "out";
    table.redirectSaw.clear();
    r.refresh();
    // Only the top location is asked about, not the pages below it. The redirect then replaces the
    // whole stack, so the shell underneath goes too.
    EXPECT_EQ(table.redirectSaw, QStringList({"/task/5", "/signin"})); // the top location
    EXPECT_EQ(stackOf(r), "/signin");
    EXPECT_EQ(shown(r), "/signin");
}

TEST(Router, AtMostFiveRedirectsInARow)
{
    // "/r/N" goes on to "/r/N+1" until `last`.
    for (const auto& [last, stack] : {std::pair{5, "/r/5"}, std::pair{6, "/r/5!"}}) {
        SCOPED_TRACE(last);
        Table table;
        table.extraRedirect = [last](const Location& loc) -> std::optional<QString> {
            // Other locations, such as the initial "/home", are left alone.
            if (!loc.path.startsWith("/r/"))
                return std::nullopt;
            const int n = loc.path.mid(3).toInt();
            // With last = 5 the way from "/r/0" to "/r/5" takes five redirects, which is allowed.
            // With last = 6 the question about "/r/5" asks for a sixth, so the router stops there
            // and shows the error page under "/r/5".
            return n < last ? std::optional(QStringLiteral("/r/%1").arg(n + 1)) : std::nullopt;
        };
        Router r(table.config());
        Shown on(r);
        r.push("/r/0");
        EXPECT_EQ(stackOf(r), stack);
        EXPECT_EQ(shown(r), r.location());
    }

    // Sending a location to itself means it stays: that is no redirect.
    {
        Table table;
        // The answer is the full text with its query; with the path alone it would name a
        // different location and count as a redirect.
        table.extraRedirect = [](const Location& loc) { return std::optional(loc.uri); };
        Router r(table.config());
        r.go("/task/5?x=1");
        EXPECT_EQ(stackOf(r), "/task/5?x=1");
    }

    // A loop ends on the error page as well, and the app's error builder is used.
    Table table;
    table.extraRedirect = [](const Location& loc) -> std::optional<QString> {
        if (loc.path == "/r/a")
            return "/r/b";
        if (loc.path == "/r/b")
            return "/r/a";
        return std::nullopt;
    };
    RouterConfig config = table.config();
    QString error;
    // Set in the config before the router is built from it. `error` is captured by reference and
    // so is declared before the router.
    config.errorBuilder = [&](const RouteState& s) {
        error = s.error;
        auto* w = new QLabel(s.error);
        w->setObjectName("appError");
        return w;
    };
    Router r(config);
    r.go("/r/a");
    EXPECT_EQ(r.topPage()->child()->objectName(), "appError");
    EXPECT_TRUE(error.contains("redirects")) << error.toStdString();
    // `go` leaves nothing under the error page, not even the shell of the initial location.
    EXPECT_EQ(r.root()->pages().size(), 1);
}

TEST(Router, UnknownLocationShowsErrorPage)
{
    Table table;
    Router r(table.config());
    Shown on(r);
    // The markup in this location is there for the text format check below: as plain text the
    // label shows the tags instead of applying them.
    r.go("/nowhere/<b>x</b>");
    // The table sets no errorBuilder, so this is the router's own label.
    auto* label = qobject_cast<QLabel*>(r.topPage()->child());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->objectName(), "routerError");
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_TRUE(label->text().contains("/nowhere/")) << label->text().toStdString();
    EXPECT_TRUE(label->isVisible());

    // From the error page, navigation goes on as usual.
    r.go("/home");
    EXPECT_EQ(stackOf(r), "[0: /home]");
}

TEST(Router, MaybePopAsksTheTopPage)
{
    Table table;
    Router r(table.config());
    Shown on(r);
    // The branch has one page and nothing stands under the shell, so there is nothing to go back
    // to.
    EXPECT_FALSE(r.maybePop()); // nothing below

    r.push("/task/5");
    // The check captures both variables by reference, so the same page can first refuse and later
    // agree without a new check being set.
    bool allow = false;
    int asked = 0;
    r.topPage()->setMayPop([&] {
        ++asked;
        return allow;
    });
    EXPECT_FALSE(r.maybePop());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(stackOf(r), "[0: /home] /task/5");
    EXPECT_EQ(shown(r), "/task/5");

    allow = true;
    EXPECT_TRUE(r.maybePop());
    EXPECT_EQ(stackOf(r), "[0: /home]");

    // pop doesn't ask; a page whose check throws stays.
    r.push("/task/6");
    r.topPage()->setMayPop([] { return false; });
    // pop() goes through although the page's check says no; only maybePop() asks.
    r.pop();
    EXPECT_EQ(stackOf(r), "[0: /home]");
    r.push("/projects/7");
    r.topPage()->setMayPop([]() -> bool { throw std::runtime_error("x"); });
    // The exception stays inside maybePop() and counts as a refusal. The page asked is the top one
    // of the branch, not the root page that holds the shell.
    EXPECT_FALSE(r.maybePop());
    EXPECT_EQ(stackOf(r), "[1: /projects /projects/7]");
}

TEST(Router, LocationSignalAndNavigationFromItsSlot)
{
    Table table;
    Router r(table.config());
    QStringList seen;
    bool once = true;
    // Connected after the router is built, so the initial "/home" is not in the list.
    QObject::connect(&r, &Router::locationChanged, &r, [&](const QString& loc) {
        // The first pop comes back to "/task/1" and enters this slot with the same text again.
        // Because exchange() has cleared `once` by then, "/task/2" is not pushed a second time.
        seen << loc;
        if (loc == "/task/1" && std::exchange(once, false))
            r.push("/task/2"); // runs after the push that got here
    });
    run(r, "push /task/1; pop; pop");
    // The push from the slot puts "/task/2" on top of "/task/1", so the script's two pops lead
    // back through "/task/1" to "/home".
    EXPECT_EQ(seen, QStringList({"/task/1", "/task/2", "/task/1", "/home"}));
    r.refresh(); // stays: no signal
    // Branch 0 is already the current one, so this changes no location either.
    r.goBranch(0);
    EXPECT_EQ(seen.size(), 4);
}

TEST(Router, PagesFindTheirRouter)
{
    Table table;
    Router r(table.config());
    Page* home = r.topPage();
    auto* deep = new QLabel(home->child());
    EXPECT_EQ(Router::of(deep), &r);
    EXPECT_EQ(Page::of(deep), home);
    EXPECT_TRUE(home->isFirst());
    // The first page belongs to the navigator of branch 0 and not to the root one.
    EXPECT_EQ(home->navigator(), r.shell()->navigator(0));

    // The layout made the frame the shell's parent, so the search starts there. The label is in no
    // branch page, yet it must still lead to the router.
    QWidget* tabs = r.shell()->parentWidget()->findChild<QLabel*>("tabs");
    EXPECT_EQ(Router::of(tabs), &r);

    r.push("/task/5");
    EXPECT_EQ(Router::of(r.topPage()->child()), &r);
    EXPECT_FALSE(r.topPage()->isFirst());
    EXPECT_EQ(r.topPage()->params().value("id"), "5");

    // A page deleted by someone else leaves the stack.
    delete r.topPage();
    // No pop was called: the router has to notice by itself that the page is gone and report the
    // one below.
    EXPECT_EQ(r.location(), "/home");
    EXPECT_FALSE(r.canPop());

    QWidget loose;
    // A widget outside every router gives null.
    EXPECT_EQ(Router::of(&loose), nullptr);
}

// A page that leaves with the focus in it hands the focus to the page that shows, where it last
// was there: never on to whatever follows in the window (here a banner's button after the stack).
TEST(Router, TheFocusOfAPageThatLeavesGoesToThePageThatShows)
{
    // A page where nothing has had the focus yet takes it itself, and Tab then goes to its first
    // control: "/b", then "b.first". A page that is returned to gives the focus back to the
    // control that had it, so after "push /b; pop" it is in "a.field" and Tab leads on to
    // "a.button". In the last row "go /a" ends on the page itself and not on the field.
    struct Row {
        const char* script;
        const char* focusedAfter; // the focused widget's name
        const char* afterTab;
    } rows[] = {
        {"go /b", "/b", "b.first"},
        {"replace /b", "/b", "b.first"},
        {"push /b; pop", "a.field", "a.button"},
        {"push /b; go /a", "/a", "a.field"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.script);
        // Makes a builder for either page. Only the pointer `name` is captured, which is fine for
        // the string literals passed here.
        auto page = [](const char* name) {
            return [name](const RouteState& s) -> QWidget* {
                auto* w = new QWidget;
                w->setObjectName(s.location.path);
                auto* layout = new QVBoxLayout(w);
                if (QString::fromLatin1(name) == QLatin1String("a")) {
                    layout->addWidget(new QLineEdit(w));
                    layout->itemAt(0)->widget()->setObjectName("a.field");
                    auto* button = new QPushButton("a", w);
                    button->setObjectName("a.button");
                    layout->addWidget(button);
                } else {
                    auto* first = new QPushButton("first", w);
                    first->setObjectName("b.first");
                    layout->addWidget(first);
                }
                return w;
            };
        };
        Router r(RouterConfig{
            .routes = {Route{.path = "/a", .builder = page("a")}, Route{.path = "/b", .builder = page("b")}},
            .initialLocation = QStringLiteral("/a")});
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(r.root());
        // Comes after the router's stack in the tab order, so focus that slipped out of the stack
        // would end up here and show in the comparison.
        auto* banner = new QPushButton("Try again", &window);
        banner->setObjectName("banner");
        layout->addWidget(banner);
        window.show();
        QApplication::setActiveWindow(&window);
        // Only the active window has a focus widget, so without this wait the focus checks would
        // depend on timing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        auto* field = r.root()->findChild<QLineEdit*>("a.field");
        field->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(field->hasFocus());

        // The steps run one at a time so that the focus can be put into "/b" between its push and
        // the step that takes it away; otherwise that page would not leave with the focus in a
        // control of its own.
        for (const QString& step : QString::fromLatin1(row.script).split(';')) {
            run(r, step);
            if (step.trimmed() == QLatin1String("push /b"))
                r.root()->findChild<QPushButton*>("b.first")->setFocus(Qt::TabFocusReason);
        }
        auto nameOf = [](const QWidget* w) {
            if (!w)
                return std::string("nothing");
            // The router's pages are named by their path here, so "/b" as a result means that the
            // page itself has the focus and not a control in it.
            const auto* p = qobject_cast<const Page*>(w);
            return (p ? p->location().path : w->objectName()).toStdString();
        };
        QWidget* focused = QApplication::focusWidget();
        EXPECT_EQ(nameOf(focused), std::string(row.focusedAfter));
        if (focused)
            QTest::keyClick(focused, Qt::Key_Tab);
        // Asked for again, because the Tab key has moved the focus since `focused` was read.
        EXPECT_EQ(nameOf(QApplication::focusWidget()), std::string(row.afterTab));
    }
}
