/*
 * Runs whole screens against scripted replies and drives them by objectName. SetUp points the
 * container at the test server and loads the Api; a test then scripts its replies, for which the
 * JSON builders give the records, and calls open(), which puts a new router's root into the one
 * window. Replies arrive through the event loop, so the helpers poll until a widget or toast shows
 * and return false when it does not. Router, scope and container depend on each other and are
 * taken down in that order.
 */
#pragma once
// A window with the real router, container and Api over the scripted loopback server, signed in
// to organisation o1, plus the records the quotation and money screens read.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QJsonArray>
#include <QLineEdit>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "app.h"
#include "core/api.h"
#include "core/session.h"
#include "data/data.h"
#include "support/memory_token_store.h"
#include "support/test_server.h"
#include "support/wait.h"
#include "ui/ask_form.h"
#include "ui/foundation/animation.h"
#include "ui/inputs.h"
#include "ui/kit.h"
#include "velmo_app.h"

namespace moneytest {

inline QJsonObject brief(const QString& id, const QString& name)
{
    return {{"id", id}, {"email", id + "@x.example"}, {"full_name", name}, {"avatar_url", QJsonValue::Null}};
}

// Makes an array from words parted by spaces: "edit send" gives two entries. Empty parts are
// skipped, so "" gives an empty array and not one with an empty word.
inline QJsonArray list(const char* spaced)
{
    QJsonArray out;
    for (const QString& w : QString::fromLatin1(spaced).split(' ', Qt::SkipEmptyParts))
        out.append(w);
    return out;
}

// The url is built from the id, so two files in one reply need different ids. The uploader "me" is
// the same id that SetUp gives the signed-in user.
inline QJsonObject storedFile(const QString& id, const QString& name)
{
    return {{"id", id}, {"name", name}, {"size", 2048}, {"content_type", "application/pdf"}, {"is_image", false},
            {"url", "/api/media/files/" + id}, {"uploaded_by", brief("me", "Asha Rao")}, {"created_at", "2026-02-01T09:00:00Z"}};
}

// The allowed actions come as one spaced string for list(). file_count is taken from the files
// handed in, so the two cannot disagree.
inline QJsonObject quotationJson(const QString& id, const QString& status, const char* allowed, QJsonArray files = {}, int revision = 1)
{
    return {{"id", id}, {"org", "o1"}, {"number", 101}, {"client", "Mehra Textiles"}, {"title", "Machine guarding"},
            {"status", status}, {"revision", revision}, {"prepare_by", QJsonValue::Null}, {"is_late", false},
            {"sent_at", QJsonValue::Null}, {"decided_at", QJsonValue::Null}, {"created_by", brief("me", "Asha Rao")},
            {"file_count", files.size()}, {"open_tasks", 0}, {"allowed_actions", list(allowed)},
            {"created_at", "2026-01-10T09:00:00Z"}, {"updated_at", "2026-01-10T09:00:00Z"},
            {"requirement_notes", ""}, {"files", files}, {"project", QJsonValue::Null}};
}

inline QJsonObject quotationFile(const QString& id, const QString& name, int revision)
{
    return {{"id", id}, {"file", storedFile(id, name)}, {"revision", revision}, {"created_at", "2026-02-01T09:00:00Z"}};
}

// One flag sets three fields together: a received payment has a date and a reference, an open one
// a null date and an empty reference.
inline QJsonObject payment(const QString& id, const QString& label, const QString& amount, bool received)
{
    return {{"id", id}, {"label", label}, {"amount", amount}, {"due_date", QJsonValue::Null},
            {"received_on", received ? QJsonValue("2026-02-10") : QJsonValue(QJsonValue::Null)}, {"is_received", received},
            {"reference", received ? "UTR 1" : ""}, {"created_at", "2026-02-10T09:00:00Z"}};
}

// Amounts are strings. The order value of 125000 is the 50000 received plus the 75000 outstanding,
// and the two payments match those parts; change them together.
inline QJsonObject financeJson(bool canEdit)
{
    return {{"project", QJsonObject{{"id", "p1"}, {"name", "Villa"}, {"color", "#4F7CAC"}, {"status", "active"}}},
            {"po_state", "received"}, {"po_not_needed", false}, {"po_number", "PO-1"}, {"po_value", "125000"},
            {"po_date", "2026-01-20"}, {"received", "50000"}, {"outstanding", "75000"}, {"spent", "1200.50"},
            {"committed", "300"}, {"expenses", "0"}, {"expenses_waiting", "0"}, {"margin", "-12500.00"},
            {"can_edit", canEdit}, {"po_file", storedFile("pf1", "Villa PO.pdf")}, {"quotation_number", 107},
            {"quotation_file", storedFile("qf1", "Q-107.pdf")},
            {"payments", QJsonArray{payment("pay1", "Advance", "50000", true), payment("pay2", "On delivery", "75000", false)}}};
}

// The file dialog a picker opened, once it shows.
inline QFileDialog* openPicker()
{
    // Looks through all widgets of the application, so it does not matter which parent the dialog
    // was given. Stays null when no dialog shows before the wait runs out.
    QFileDialog* found = nullptr;
    test::waitUntil([&] {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                found = d;
        return found != nullptr;
    });
    return found;
}

class Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without animations a widget need not be waited for while it moves or fades.
        kit::setAnimationsEnabled(false);
        box = std::make_unique<rx::Container>(std::vector<rx::Override>{
            serverProvider.overrideWithValue(server.base()),
            tokenStoreProvider.overrideWithValue(std::shared_ptr<TokenStore>(store)),
            orgIdProvider.overrideWithValue(QString("o1")),
            myIdProvider.overrideWithValue(QString("me")),
            isOwnerProvider.overrideWithValue(owner()),
            sessionStatusProvider.overrideWithValue(SessionStatus::ready),
        });
        // The scope refers to the container, so it is made after it and must be gone before it.
        scope = std::make_unique<app::ContainerScope>(*box);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // loaded Api.
        ASSERT_TRUE(test::run(box->read(apiProvider)->load()).ok());
    }
    void TearDown() override
    {
        // The router goes first, as its screens may still use the container, then the scope, and
        // last the container itself.
        router.reset();
        scope.reset();
        box.reset();
    }
    // Asked for in SetUp and not in a constructor, so a derived fixture can override it to run as
    // someone who is not the owner.
    virtual bool owner() const { return true; }

    void open(QSize size, const QString& first)
    {
        router.reset();
        // A widget takes only one layout, so the old one must go before a new one can be set. On
        // the first call there is none, and deleting null does nothing.
        delete window.layout();
        // What the last screen watched is let go first, so that this one fetches afresh.
        test::settle(30);
        router = routes::makeRouter([] { return SessionStatus::ready; }, first);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(router->root());
        window.resize(size);
        window.show();
    }
    // Several widgets may share a name, for instance one on a hidden page; the first not hidden
    // inside the window is returned, or null when there is none.
    template<class T = QWidget>
    T* find(const QString& name) const
    {
        // Sheets stand on the window's overlay, inside the window too.
        for (T* w : window.findChildren<T*>(name))
            if (w->isVisibleTo(&window))
                return w;
        return nullptr;
    }
    bool waitFor(const QString& name) { return test::waitUntil([&] { return find(name) != nullptr; }); }
    // The button of a sheet or a form, by its objectName.
    bool press(const QString& name)
    {
        // Waits for any widget of that name, then asks for a button, so a name that belongs to
        // something else gives false as well.
        if (!waitFor(name))
            return false;
        auto* b = find<QAbstractButton>(name);
        if (!b)
            return false;
        b->click();
        // Runs what the click queued, but does not wait for a server reply; a test that needs one
        // waits for its effect, such as a toast.
        QApplication::processEvents();
        return true;
    }
    QString toast()
    {
        Toast* t = ToastHost::of(&window)->current();
        return t ? t->text() : QString();
    }
    bool waitForToast(const QString& text) { return test::waitUntil([&] { return toast() == text; }); }
    // A local file to choose later; make it before the picker opens, which lists the folder once.
    QString make(const QString& name)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("%PDF-1.4\n%%EOF\n");
        return path;
    }
    // Chooses that file in the dialog a picker opened.
    bool choose(const QString& path)
    {
        QFileDialog* d = openPicker();
        if (!d)
            return false;
        d->setDirectory(dir.path());
        // As if typed: the dialog takes a typed name whether or not it has listed the folder yet.
        if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            edit->setText(QFileInfo(path).fileName());
        // Read before the dialog is accepted, as it may be gone afterwards. The result says
        // whether a file was selected, not what the screen did with it.
        const bool known = !d->selectedFiles().isEmpty();
        // accept() is protected in QFileDialog but public in QDialog, hence the cast. It is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog*>(d)->accept();
        return known;
    }
    void type(const QString& key, const QString& text)
    {
        // Does nothing when the field is not there, so wait for the form before typing.
        if (auto* field = find<VeField>("askForm.field." + key))
            field->setText(text);
    }

    test::TestServer server;
    // Starts with a pair of tokens already stored, so the tests need no sign-in step.
    std::shared_ptr<test::MemoryTokenStore> store = std::make_shared<test::MemoryTokenStore>("a1", "r1");
    std::unique_ptr<rx::Container> box;
    std::unique_ptr<app::ContainerScope> scope;
    QWidget window;
    std::shared_ptr<routing::Router> router;
    QTemporaryDir dir;
};

} // namespace moneytest
