// The sheet in which the owner changes a project's manager, helpers and checker at once.
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "core/api.h"
#include "core/session.h"
#include "data/doing.h"
#include "data/reads/common.h"
#include "data/writes/projects.h"
#include "screens/projects/actions.h"
#include "screens/projects/rules.h"
#include "kit/theme.h"
#include "scaffold/avatar.h"
#include "kit/foundation/keys.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "kit/inputs.h"
#include "api/models/projects.h"
#include "pieces/people_picker.h"
#include "scaffold/rebuilding.h"
#include "kit/sheets.h"
#include "kit/foundation/text.h"

namespace screens::projects {

using core::Api;
using core::ApiError;
using core::myIdProvider;
using namespace kit;
namespace Doing = data::Doing;
namespace writes = data::writes;
using data::reads::loadMembers;
using namespace kit::foundation;
namespace people_picker = pieces::people_picker;

namespace {

// Three picker fields edit this widget's own copies of the manager, helpers and checker, and Save
// sends all three in one request. changePeople() loads the members first and then shows the sheet.
// A tap on a field runs its picker coroutine, which stores the answer and calls refresh() to
// redraw the fields. save() drives _busy and _errorText through the same refresh(). The coroutines
// hold a QPointer to the sheet, because it can be destroyed while they wait.
class PeopleSheet : public QWidget {
public:
    // The project is read here and not kept. One without a checker starts with _me as its checker,
    // so Save has an id to send. That reads the member _me, not the moved-from parameter, and
    // works because _me is declared before _checker.
    PeopleSheet(sheets::Sheet* sheet, std::shared_ptr<platform::state::ConsumerRef> ref, const api::models::Project& p,
                QList<api::models::Membership> members, QString me)
        : _sheet(sheet), _ref(std::move(ref)), _members(std::move(members)), _me(std::move(me)), _id(p.id),
          _internal(p.kind == QLatin1String("internal")), _manager(p.manager.id),
          _checker(p.checker ? p.checker->id : _me)
    {
        setObjectName(QStringLiteral("peopleSheet"));
        for (const auto& h : p.helpers)
            _helpers.append(h.id);
        _managerField = new PickerField({.label = QStringLiteral("Manager")});
        _managerField->setObjectName(QStringLiteral("people.manager"));
        _managerField->setOnTap([this] { pick(&PeopleSheet::pickManager); });
        _helpersField = new PickerField({.label = QStringLiteral("Helpers")});
        _helpersField->setObjectName(QStringLiteral("people.helpers"));
        _helpersField->setOnTap([this] { pick(&PeopleSheet::pickHelpers); });
        _checkerField = new PickerField({.label = QStringLiteral("Checker")});
        _checkerField->setObjectName(QStringLiteral("people.checker"));
        _checkerField->setOnTap([this] { pick(&PeopleSheet::pickChecker); });
        _error =
            new VText(VTextFields{.style = ts(this, {.size = 14, .height = 20, .color = VeContext::c(this).danger})});
        _error->setObjectName(QStringLiteral("people.error"));
        _error->setProperty(kit::foundation::kShowsMessage, true);
        _save = new VeButton({.label = QStringLiteral("Save")});
        _save->setObjectName(QStringLiteral("people.save"));
        _save->setOnPressed([this] { save(); });
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new sheets::Question({
            .title = QStringLiteral("People on ") + p.name,
            .about = _internal ? QStringLiteral("Helpers are optional.")
                               : QStringLiteral("The checker cannot be the manager or a helper of the same project."),
            .blocks = {_managerField, _helpersField, _checkerField, _error},
            .main = _save,
            .onCancel = [this] { _sheet->dismiss(); },
        }));
        // Comes last because refresh() writes to all three fields, the error text and the Save
        // button.
        refresh();
    }

private:
    using Picker = QCoro::Task<> (PeopleSheet::*)();

    // Lets the three fields share one way into kit::attempt: each passes the member coroutine to
    // run, and the sheet is the context.
    void pick(Picker picker)
    {
        kit::attempt(this, [this, picker] { return (this->*picker)(); });
    }

    QCoro::Task<> pickManager()
    {
        // After the co_await below, this may point to a destroyed sheet, so the members are
        // reached through self and self is tested first.
        const QPointer<PeopleSheet> self(this);
        const QStringList chosen{self->_manager};
        people_picker::PickOptions options;
        options.many = false;
        const auto ids = co_await people_picker::pickPeople(self, self->_me, self->_members, chosen,
                                                            QStringLiteral("Who manages it?"), options);
        // A missing answer and an empty one both leave the manager as it was, since a project
        // needs one.
        if (!self || !ids || ids->isEmpty())
            co_return;
        // The helpers go along because this picker sets no hide list, so a present helper can be
        // chosen as manager.
        chooseManager(ids->first(), self->_manager, self->_helpers);
        self->refresh();
    }

    QCoro::Task<> pickHelpers()
    {
        const QPointer<PeopleSheet> self(this);
        people_picker::PickOptions options;
        // Keeps the present manager from being picked as a helper too.
        options.hide.insert(self->_manager);
        const auto ids = co_await people_picker::pickPeople(self, self->_me, self->_members, self->_helpers,
                                                            QStringLiteral("Who helps?"), options);
        // Unlike the manager's picker, an empty list is an answer here and clears the helpers.
        if (!self || !ids)
            co_return;
        self->_helpers = *ids;
        self->refresh();
    }

    QCoro::Task<> pickChecker()
    {
        const QPointer<PeopleSheet> self(this);
        // The owner as checker is shown to the picker as no choice, matching the "none" entry
        // below. With _me "u1" and _checker "u1" the list is empty; with _checker "u7" it is
        // {"u7"}.
        const QStringList chosen = self->_checker == self->_me ? QStringList{} : QStringList{self->_checker};
        people_picker::PickOptions options;
        // Worked out at each opening, so it follows changes to the manager and helpers that are
        // not saved yet.
        options.hide = checkerHidden(self->_internal, self->_me, self->_manager, self->_helpers);
        options.many = false;
        options.none = QStringLiteral("Me (CEO)");
        const auto ids = co_await people_picker::pickPeople(self, self->_me, self->_members, chosen,
                                                            QStringLiteral("Who checks?"), options);
        if (!self || !ids)
            co_return;
        // The way back from the picker's form: an empty answer means the owner checks, so _me is
        // stored.
        self->_checker = ids->isEmpty() ? self->_me : ids->first();
        self->refresh();
    }

    // Redraws everything from the members, so code that changes a member has to call this
    // afterwards for the change to show.
    void refresh()
    {
        _managerField->setValue(nameOf(_manager, _me, _members));
        _helpersField->setValue(
            people_picker::peopleText(_helpers, _members, _me,
                                      _internal ? QStringLiteral("None") : QStringLiteral("Choose at least one")),
            _helpers.isEmpty());
        _checkerField->setValue(_checker == _me ? QStringLiteral("Me (CEO)") : nameOf(_checker, _me, _members));
        _error->setText(_errorText);
        _error->setVisible(!_errorText.isEmpty());
        _save->setBusy(_busy);
    }

    QCoro::Task<> save()
    {
        const QPointer<PeopleSheet> self(this);
        // A second press while a request is running ends here, so the change is not sent twice.
        if (self->_busy)
            co_return;
        self->_busy = true;
        self->_errorText.clear();
        self->refresh();
        // The ref, the id and the body are copied into the coroutine, so the request and the
        // notice after it can finish even if the sheet is gone.
        const std::shared_ptr<platform::state::ConsumerRef> ref = self->_ref;
        const QString id = self->_id;
        const QJsonObject body{{"manager_id", self->_manager},
                               {"checker_id", self->_checker},
                               {"helper_ids", QJsonArray::fromStringList(self->_helpers)}};
        try {
            const std::shared_ptr<Api> api = Doing::api(*ref);
            co_await writes::projects::change(api, id, body);
            // Stands before the test of self: the project has changed whether or not the sheet is
            // still open. For id "p1" the keys are "projects" and "project:p1".
            Doing::changed(*ref, {QStringLiteral("projects"), QStringLiteral("project:") + id});
            if (self) {
                self->_busy = false;
                // Closed from the event loop: the reply that resumed us is still being handed out.
                QTimer::singleShot(0, self->_sheet, [sheet = QPointer<sheets::Sheet>(self->_sheet)] {
                    if (sheet)
                        sheet->close(true);
                });
            }
            // Success leaves here; the code after the handlers is for failures.
            co_return;
        } catch (const ApiError& e) {
            // An ApiError shows its own message. Other exceptions are logged and show a general
            // text instead.
            if (self)
                self->_errorText = e.message;
        } catch (const std::exception& e) {
            qWarning("Saving a project's people failed: %s", e.what());
            if (self)
                self->_errorText = QString::fromLatin1(kit::kSomethingWentWrong);
        }
        if (self) {
            self->_busy = false;
            // Makes the error text visible before the focus is moved to it.
            self->refresh();
            kit::foundation::focusFirstMessage(self);
        }
    }

    // Not owned: the sheet is handed in by the builder and used here just to dismiss or close it.
    sheets::Sheet* _sheet;
    std::shared_ptr<platform::state::ConsumerRef> _ref;
    QList<api::models::Membership> _members;
    QString _me;
    QString _id;
    bool _internal;
    QString _manager;
    QStringList _helpers;
    // Equal to _me when the owner checks, and sent in that form.
    QString _checker;
    QString _errorText;
    bool _busy = false;
    PickerField* _managerField;
    PickerField* _helpersField;
    PickerField* _checkerField;
    VText* _error;
    VeButton* _save;
};

} // namespace

// The project is taken by value because the coroutine goes on after its caller's own copy may have
// gone.
QCoro::Task<> changePeople(QWidget* context, api::models::Project project)
{
    QPointer<QWidget> at = context;
    const std::shared_ptr<platform::state::ConsumerRef> ref = scaffold::detached();
    if (!ref || !at)
        co_return;
    const QString me = ref->read(myIdProvider);
    QList<api::models::Membership> members;
    // Capturing members by reference works because both live in this coroutine's frame and the
    // load is awaited before members is read.
    const kit::Action load = [ref, &members]() -> QCoro::Task<> { members = co_await loadMembers(*ref); };
    // A failed load opens no sheet. The widget is tested again because it may have been destroyed
    // during the wait.
    if (!co_await kit::attempt(at, load) || !at)
        co_return;
    // A named builder: g++ 12 destroys a lambda's captures twice when it is made inside co_await.
    sheets::SheetBuilder builder = [ref, project, members, me](sheets::Sheet* sheet) -> QWidget* {
        return new PeopleSheet(sheet, ref, project, members, me);
    };
    co_await sheets::showSheet(at, std::move(builder));
}

} // namespace screens::projects
