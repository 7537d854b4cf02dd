#pragma once
// The shared screen fixture with the app's own routes, signed in to "o1" as the owner "me" (or
// a member), and the records the quotation and money screens read.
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
#include "support/brief.h"
#include "support/file_dialog.h"
#include "support/screen_fixture.h"
#include "support/wait.h"
#include "pieces/ask_form.h"
#include "kit/inputs.h"
#include "kit/base.h"
#include "kit/status.h"
#include "kit/foundation/icons.h"
#include "velmo_app.h"

namespace moneytest {

using test::brief;

inline QJsonArray list(const char* spaced)
{
    QJsonArray out;
    for (const QString& w : QString::fromLatin1(spaced).split(' ', Qt::SkipEmptyParts))
        out.append(w);
    return out;
}

inline QJsonObject storedFile(const QString& id, const QString& name)
{
    return {{"id", id},
            {"name", name},
            {"size", 2048},
            {"content_type", "application/pdf"},
            {"is_image", false},
            {"url", "/api/media/files/" + id},
            {"uploaded_by", brief("me", "Asha Rao")},
            {"created_at", "2026-02-01T09:00:00Z"}};
}

inline QJsonObject quotationJson(const QString& id, const QString& status, const char* allowed, QJsonArray files = {},
                                 int revision = 1)
{
    return {{"id", id},
            {"org", "o1"},
            {"number", 101},
            {"client", "Mehra Textiles"},
            {"title", "Machine guarding"},
            {"status", status},
            {"revision", revision},
            {"prepare_by", QJsonValue::Null},
            {"is_late", false},
            {"sent_at", QJsonValue::Null},
            {"decided_at", QJsonValue::Null},
            {"created_by", brief("me", "Asha Rao")},
            {"file_count", files.size()},
            {"open_tasks", 0},
            {"allowed_actions", list(allowed)},
            {"created_at", "2026-01-10T09:00:00Z"},
            {"updated_at", "2026-01-10T09:00:00Z"},
            {"requirement_notes", ""},
            {"files", files},
            {"project", QJsonValue::Null}};
}

inline QJsonObject quotationFile(const QString& id, const QString& name, int revision)
{
    return {{"id", id}, {"file", storedFile(id, name)}, {"revision", revision}, {"created_at", "2026-02-01T09:00:00Z"}};
}

inline QJsonObject payment(const QString& id, const QString& label, const QString& amount, bool received)
{
    return {{"id", id},
            {"label", label},
            {"amount", amount},
            {"due_date", QJsonValue::Null},
            {"received_on", received ? QJsonValue("2026-02-10") : QJsonValue(QJsonValue::Null)},
            {"is_received", received},
            {"reference", received ? "UTR 1" : ""},
            {"created_at", "2026-02-10T09:00:00Z"}};
}

inline QJsonObject financeJson(bool canEdit)
{
    return {{"project", QJsonObject{{"id", "p1"}, {"name", "Villa"}, {"color", "#4F7CAC"}, {"status", "active"}}},
            {"po_state", "received"},
            {"po_not_needed", false},
            {"po_number", "PO-1"},
            {"po_value", "125000"},
            {"po_date", "2026-01-20"},
            {"received", "50000"},
            {"outstanding", "75000"},
            {"spent", "1200.50"},
            {"committed", "300"},
            {"expenses", "0"},
            {"expenses_waiting", "0"},
            {"margin", "-12500.00"},
            {"can_edit", canEdit},
            {"po_file", storedFile("pf1", "Villa PO.pdf")},
            {"quotation_number", 107},
            {"quotation_file", storedFile("qf1", "Q-107.pdf")},
            {"payments",
             QJsonArray{payment("pay1", "Advance", "50000", true), payment("pay2", "On delivery", "75000", false)}}};
}

// The file dialog a picker opened, once it shows.
inline QFileDialog* openPicker() { return test::shownFileDialog(); }

class Fixture : public test::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        signIn({core::myIdProvider.overrideWithValue(QString("me")), core::isOwnerProvider.overrideWithValue(owner()),
                app::sessionStatusProvider.overrideWithValue(core::SessionStatus::ready)});
    }
    virtual bool owner() const { return true; }

    // The app's own routes, starting at `first`.
    void open(QSize size, const QString& first)
    {
        _router.reset();
        _window.reset();
        // What the last screen watched is let go first, so that this one fetches afresh.
        test::settle(30);
        show(app::makeRouter([] { return core::SessionStatus::ready; }, first), size);
    }
    // The shown widget of that name (sheets stand on the window's overlay, inside it too).
    template<class T = QWidget>
    T* shown(const QString& name) const
    {
        if (!_window)
            return nullptr;
        for (T* w : _window->findChildren<T*>(name))
            if (w->isVisibleTo(_window.get()))
                return w;
        return nullptr;
    }
    bool waitShown(const QString& name)
    {
        return test::waitUntil([&] { return shown(name) != nullptr; });
    }
    // Clicks the shown button of that name once it shows.
    bool press(const QString& name)
    {
        if (!waitShown(name))
            return false;
        auto* b = shown<QAbstractButton>(name);
        if (!b)
            return false;
        b->click();
        QApplication::processEvents();
        return true;
    }
    // A local file to choose later; make it before the picker opens, which lists the folder once.
    QString make(const QString& name)
    {
        const QString path = _dir.filePath(name);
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
        d->setDirectory(_dir.path());
        // As if typed: the dialog takes a typed name whether or not it has listed the folder yet.
        if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            edit->setText(QFileInfo(path).fileName());
        const bool known = !d->selectedFiles().isEmpty();
        static_cast<QDialog*>(d)->accept();
        return known;
    }
    void type(const QString& key, const QString& text)
    {
        if (auto* field = shown<kit::VeField>("askForm.field." + key))
            field->setText(text);
    }

    QTemporaryDir _dir;
};

} // namespace moneytest
