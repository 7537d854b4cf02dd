/*
 * Builds the page where a signed-in user changes their own account, and runs the requests behind
 * it. Two state links feed it: rebuild() fills the head and device holders, rebuildSettings()
 * fills the notification holder, and arrange() moves those three between the narrow and the wide
 * body without refilling them. Taps start coroutines that open a form or sheet and send a write.
 * These may outlast the screen, so a QPointer is tested before the screen is used again after a
 * wait. Notification switches go through one queue instead, which shares _known, _pending and
 * _switching.
 */
#include "screens/more/profile.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/api.h"
#include "core/files.h"
#include "pieces/file_picker.h"
#include "core/session.h"
#include "core/theme_mode.h"
#include "kit/theme.h"
#include "data/doing.h"
#include "data/reads/derived.h"
#include "data/reads/mine.h"
#include "data/writes/profile.h"
#include "platform/state/state.h"
#include "kit/holder.h"
#include "screens/more/more.h"
#include "pieces/ask_form.h"
#include "scaffold/avatar.h"
#include "kit/cols.h"
#include "kit/inputs.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "kit/cards.h"
#include "kit/loaded.h"
#include "scaffold/rebuilding.h"
#include "scaffold/screen.h"
#include "kit/sheets.h"
#include "scaffold/sign_out.h"
#include "pieces/task_rows.h"
#include "scaffold/update_dialog.h"
#include "kit/wide_layout.h"
#include "kit/foundation/pressable.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/text.h"
#include "platform/state/async.h"

namespace screens::more {

using namespace kit;
namespace Doing = data::Doing;
namespace writes = data::writes;
using data::reads::appVersionProvider;
using data::reads::notificationSettingsProvider;
using namespace kit::foundation;
using pieces::Switcher;
using scaffold::Avatar;
using scaffold::Screen;

// Joins after the empty texts are dropped, so the dot stands between two texts and not at an end.
// A phone alone comes back as it is, and two empty texts give an empty line.
QString aboutLine(const QString& phone, const QString& jobTitle)
{
    QStringList parts;
    if (!phone.isEmpty())
        parts << phone;
    if (!jobTitle.isEmpty())
        parts << jobTitle;
    return parts.join(QStringLiteral(" · "));
}

// The list holds what is muted, so on means absent. From {a, b, a}, switching b on gives {a} and
// switching c off gives {a, b, c}. A key switched off while already in the list keeps its place,
// because the append is skipped.
QStringList switched(const QStringList& list, const QString& key, bool on)
{
    QStringList out;
    for (const QString& k : list)
        if (!out.contains(k) && !(on && k == key))
            out << k;
    if (!on && !out.contains(key))
        out << key;
    return out;
}

namespace {

// The photo in a circle that takes taps only inside it, with a camera badge at its lower right.
class PhotoButton : public Pressable {
public:
    // The box is 60 wide for a 56 photo: the badge starts at 36 and is 24 wide, so it ends at 60
    // and hangs 4 past the photo. The button becomes the avatar's parent, and Qt deletes the
    // avatar with it.
    PhotoButton(Avatar* avatar, std::function<void()> onTap)
    {
        setObjectName(QStringLiteral("profile.photo"));
        setAccessibleName(QStringLiteral("Change your profile photo"));
        setFixedSize(60, 60);
        avatar->setParent(this);
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        avatar->move(0, 0);
        auto* badge = new QWidget(this);
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        badge->setGeometry(36, 36, 24, 24);
        scaffold::onPaint(badge, [](QPainter& p, QWidget* w) {
            const VeColors& c = VeContext::c(w);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(c.surface, 2));
            p.setBrush(c.button);
            // The pen is 2 wide and centred on the outline, so half of it falls outside. Pulling
            // the ellipse in by 1 keeps the ring inside the 24 by 24 badge.
            p.drawEllipse(QRectF(w->rect()).adjusted(1, 1, -1, -1));
            drawIcon(p, Icon::photo_camera, QRectF(5, 5, 14, 14), c.onButton, 14);
        });
        onPressed = std::move(onTap);
    }

protected:
    // The circle follows the 56 photo, not the 60 box, so it has to change together with the
    // avatar size set in header().
    QPainterPath shape() const override
    {
        QPainterPath path;
        path.addEllipse(QRectF(0, 0, 56, 56));
        return path;
    }
};

// A row's "Change" at its end.
QWidget* changeMark(const QWidget* context)
{
    auto* t =
        new VText(VTextFields{.text = QStringLiteral("Change"),
                              .style = ts(context, {.size = 14, .weight = 600, .color = VeContext::c(context).link}),
                              .maxLines = 1});
    return t;
}

} // namespace

// The order matters: the holders exist before arrange() places them, and the links are stored
// before rebuild() and rebuildSettings() run, since both return at once on a null link.
ProfileScreen::ProfileScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ProfileScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _body = new Holder;
    _head = new Holder;
    _settings = new Holder;
    _device = new Holder;
    _wideBody = new Holder;
    column->addWidget(new Screen({.title = QStringLiteral("Profile and settings"),
                                  .wideTitle = QStringLiteral("Settings"),
                                  .children = {_body},
                                  .wideBody = new WidePage({.children = {_wideBody}, .gap = 22, .maxWidth = 1120}),
                                  .gap = 20}));
    _wide = WideContext::isWide(this);
    kit::followWide(this, [this](bool wide) {
        if (wide == _wide)
            return;
        _wide = wide;
        arrange();
    });
    arrange();
    // With two links, a change of the notification settings redraws that part alone, and a new
    // look or version leaves the switches standing.
    _ref = scaffold::link(this, [this] { rebuild(); });
    _settingsRef = scaffold::link(this, [this] { rebuildSettings(); });
    rebuild();
    rebuildSettings();
}

ProfileScreen::~ProfileScreen() = default;

// Changes where the parts stand, not what is in them. Wide, the head and the device share the
// first column and the settings take the second; narrow, one column runs head, settings, device.
// It reads no state, so it can run before the links exist.
void ProfileScreen::arrange()
{
    // The three parts outlive the arrangement that holds them.
    for (QWidget* part :
         {static_cast<QWidget*>(_head), static_cast<QWidget*>(_settings), static_cast<QWidget*>(_device)})
        if (part)
            part->setParent(this);
    // By now the three parts are children of the screen, so replacing the old arrangement does not
    // take them along. The body going out of use is emptied before the other is filled.
    if (_wide) {
        QList<ColSpec> specs{ColSpec{.children = {_head, _device}, .gap = 22},
                             ColSpec{.children = {_settings}, .gap = 22}};
        _body->set(nullptr);
        _wideBody->set(new Cols({.specs = specs, .gap = 24, .minFlexWidth = 380}));
    } else {
        _wideBody->set(nullptr);
        _body->set(new Col({.gap = 20, .children = {_head, _settings, _device}}));
    }
}

void ProfileScreen::rebuild()
{
    if (!_ref)
        return;
    const std::shared_ptr<const api::models::Me> me = _ref->watch(core::meProvider);
    const core::SessionState session = _ref->watch(core::sessionProvider);
    const bool owner = _ref->watch(core::isOwnerProvider);
    // The look stays at system if reading the stored one throws. The failure is logged and the
    // rest of the profile is still built.
    core::ThemeMode mode = core::ThemeMode::system;
    try {
        mode = _ref->watch(core::themeModeProvider);
    } catch (const std::exception& e) {
        qWarning("The look could not be read: %s", e.what());
    }
    const platform::state::Async<QString> version = _ref->watch(appVersionProvider);
    // Without a user there is nothing to show or change here, so both parts are emptied. The
    // notification part is left to rebuildSettings(), which handles a missing user by itself.
    if (!me) {
        _head->set(nullptr);
        _device->set(nullptr);
        return;
    }
    const QPointer<ProfileScreen> self(this);
    // Turns a member coroutine into a tap handler. The QPointer is tested at the tap, not when the
    // handler is made, and kit::attempt then runs the routine.
    auto run = [self](QCoro::Task<> (ProfileScreen::*routine)()) {
        return [self, routine] {
            if (self)
                kit::attempt(self, [self, routine] { return (self.data()->*routine)(); });
        };
    };

    auto* head = new Col({.gap = 20});
    const QString orgName = session.org ? session.org->name : QString();
    // For the owner of a company named North the second line reads "CEO · North"; for a member
    // without a job title, "Employee · North".
    head->add(header(me->fullName, more::roleOf(owner, me->jobTitle) + QStringLiteral(" · ") + orgName));

    auto* email = new VeRow({.title = QStringLiteral("Email"), .subtitle = me->email, .chevron = false});
    email->setObjectName(QStringLiteral("profile.email"));
    auto* about = new VeRow({.title = QStringLiteral("Name, phone, job title"),
                             .subtitle = more::aboutLine(me->phone, me->jobTitle),
                             .trailing = changeMark(this),
                             .onTap = run(&ProfileScreen::aboutYou)});
    about->setObjectName(QStringLiteral("profile.about"));
    auto* password = new VeRow({.title = QStringLiteral("Password"),
                                .trailing = changeMark(this),
                                .onTap = run(&ProfileScreen::changePassword)});
    password->setObjectName(QStringLiteral("profile.password"));
    auto* remove = new VeRow({.title = QStringLiteral("Delete my account"),
                              .onTap = run(&ProfileScreen::deleteAccount),
                              .chevron = false,
                              .titleColor = VeContext::c(this).danger,
                              .titleWeight = 600});
    remove->setObjectName(QStringLiteral("profile.delete"));
    head->add(new ListCard({.children = {email, about, password, remove}}));

    auto* look = new Col({.gap = 10});
    look->add(new SectionTitle({.title = QStringLiteral("Look")}));
    auto* switcher = new Switcher<core::ThemeMode>({
        .options = {{core::ThemeMode::light, QStringLiteral("Light")},
                    {core::ThemeMode::dark, QStringLiteral("Dark")},
                    {core::ThemeMode::system, QStringLiteral("Auto")}},
        .selected = mode,
        .onChanged =
            [self](const core::ThemeMode& m) {
                if (self && self->_ref)
                    self->_ref->read(core::themeModeProvider.notifier)->set(m);
            },
    });
    switcher->setObjectName(QStringLiteral("profile.look"));
    look->add(switcher);
    head->add(look);
    _head->set(head);

    auto* device = new Col({.gap = 10});
    device->add(
        new SectionTitle({.title = kit::onDesktop() ? QStringLiteral("This PC") : QStringLiteral("This device")}));
    auto* update = new VeRow({
        .title = QStringLiteral("Software update"),
        .subtitle = QStringLiteral("Version ") + (version.hasValue() ? version.value() : QString())
            + QStringLiteral(" · check for a newer one"),
        .leading = new IconTile({.icon = Icon::system_update, .tone = QStringLiteral("grey"), .size = 36}),
        .onTap =
            [self] {
                if (self)
                    more::runUpdateCheck(self);
            },
        .chevron = true,
    });
    update->setObjectName(QStringLiteral("profile.update"));
    device->add(new ListCard({.children = {update}}));
    auto* signOut = new VeButton({.label = QStringLiteral("Sign out"), .kind = Btn::dangerFill, .icon = Icon::logout});
    signOut->setObjectName(QStringLiteral("profile.signOut"));
    signOut->setOnPressed([signOut] { more::runSignOut(signOut); });
    device->add(signOut);
    _device->set(device);
}

// Reads the user without watching, because rebuild(), which calls it, already watches the same
// provider and stops early when there is no user.
QWidget* ProfileScreen::header(const QString& name, const QString& line)
{
    const std::shared_ptr<const api::models::Me> me = _ref->read(core::meProvider);
    auto* avatar = new Avatar(
        {.name = name, .ownerId = me ? me->id : QString(), .size = 56, .photoUrl = me ? me->avatarUrl : std::nullopt});
    const QPointer<ProfileScreen> self(this);
    auto* photo = new PhotoButton(avatar, [self] {
        if (self)
            kit::attempt(self, [self] { return self->changePhoto(); });
    });
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(photo, 0, Qt::AlignVCenter);
    auto* texts = new Col({.gap = 2});
    auto* title = new VText(VTextFields{.text = name, .style = ts(this, {.size = 20, .weight = 600}), .maxLines = 2});
    title->setObjectName(QStringLiteral("profile.name"));
    texts->add(title);
    auto* sub =
        new VText(VTextFields{.text = line, .style = ts(this, {.color = VeContext::c(this).muted}), .maxLines = 2});
    sub->setObjectName(QStringLiteral("profile.role"));
    texts->add(sub);
    row->addWidget(texts, 1, Qt::AlignVCenter);
    return box;
}

// Hands the value to Loaded in whatever state it is, with a builder for the rows and a retry that
// invalidates the provider. The watch here brings the new result back into this method.
void ProfileScreen::rebuildSettings()
{
    if (!_settingsRef)
        return;
    const platform::state::Async<api::models::NotificationSettings> value =
        _settingsRef->watch(notificationSettingsProvider);
    const std::shared_ptr<const api::models::Me> me = _settingsRef->watch(core::meProvider);
    // _known is the base for the next write, so a fresh value replaces it while the queue is idle
    // and not while it runs. A read begun before the latest write could otherwise put an older
    // list back, and the next change would be built on that.
    if (value.hasValue() && !_switching)
        _known = value.value();
    const QString email = me ? me->email : QStringLiteral("your email");
    const QPointer<ProfileScreen> self(this);
    auto* loaded = new Loaded<api::models::NotificationSettings>({
        .value = value,
        .builder = [self, email](const api::models::NotificationSettings& s) -> QWidget* {
            return self ? self->notifications(s, email) : new QWidget;
        },
        .onRetry =
            [self] {
                if (self && self->_settingsRef)
                    self->_settingsRef->invalidate(notificationSettingsProvider);
            },
    });
    loaded->setObjectName(QStringLiteral("profile.notifications"));
    _settings->set(loaded);
}

// Makes a push switch for each category and, where the category has mail, a second switch in the
// other card. A push switch is on when its key is missing from s.muted; a mail switch follows the
// category's own email_muted flag.
QWidget* ProfileScreen::notifications(const api::models::NotificationSettings& s, const QString& email)
{
    // The categories are raw JSON, so a key or label may be something other than text. The number
    // 7 becomes "7", and a missing value, null, array or object gives an empty string.
    auto text = [](const QJsonValue& v) {
        if (v.isString())
            return v.toString();
        if (v.isDouble())
            return QString::number(v.toDouble());
        if (v.isBool())
            return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        return QString();
    };
    const QPointer<ProfileScreen> self(this);
    auto* col = new Col({.gap = 10});
    col->add(new SectionTitle({.title = QStringLiteral("Notifications")}));
    auto* pushes = new ListCard;
    pushes->setObjectName(QStringLiteral("profile.pushes"));
    auto* mails = new ListCard;
    mails->setObjectName(QStringLiteral("profile.emails"));
    for (const QJsonObject& category : s.categories) {
        const QString key = text(category.value(QStringLiteral("key")));
        const QString label = text(category.value(QStringLiteral("label")));
        // The handler keeps a copy of the settings, since s is a reference that may not outlast
        // this call. queueSwitch() falls back on that copy when no base has been kept yet.
        auto* push =
            new SwitchRow({.label = label, .value = !s.muted.contains(key), .onChanged = [self, s, key](bool on) {
                               if (self)
                                   self->setMuted(s, key, on);
                           }});
        push->setObjectName(QStringLiteral("profile.push:") + key);
        pushes->add(push);
        // toBool() gives false for a missing or non-boolean value, so such a category gets no mail
        // switch. By the same rule a missing email_muted counts as not muted.
        if (category.value(QStringLiteral("email")).toBool()) {
            const bool muted = category.value(QStringLiteral("email_muted")).toBool();
            auto* mail = new SwitchRow({.label = label, .value = !muted, .onChanged = [self, s, key](bool on) {
                                            if (self)
                                                self->setEmail(s, key, on);
                                        }});
            mail->setObjectName(QStringLiteral("profile.mail:") + key);
            mails->add(mail);
        }
    }
    col->add(pushes);
    auto* space = new QWidget;
    space->setFixedHeight(12);
    col->add(space);
    col->add(new SectionTitle({.title = QStringLiteral("Emails")}));
    auto* line = new VText(VTextFields{.text = QStringLiteral("Also sent to ") + email
                                           + QStringLiteral(". Codes and account emails always go."),
                                       .style = ts(this, {.size = 14, .color = VeContext::c(this).muted})});
    line->setObjectName(QStringLiteral("profile.emailLine"));
    col->add(line);
    col->add(mails);
    return col;
}

// on is the position of the switch, not the muting: true takes the key out of the muted list,
// false makes sure it is in it.
void ProfileScreen::setMuted(const api::models::NotificationSettings& settings, const QString& key, bool on)
{
    queueSwitch(settings, {.email = false, .key = key, .on = on});
}

// Has the same sense of on as setMuted(), but points runSwitches() at emailMuted, so push and mail
// for one key stay independent.
void ProfileScreen::setEmail(const api::models::NotificationSettings& settings, const QString& key, bool on)
{
    queueSwitch(settings, {.email = true, .key = key, .on = on});
}

// Adds the change and starts the runner if none is at work. With one running, appending is enough,
// since its loop looks at _pending again after each request. Two requests for these lists
// therefore do not overlap.
void ProfileScreen::queueSwitch(const api::models::NotificationSettings& settings, SwitchChange change)
{
    if (!_switching && !_known)
        _known = settings;
    _pending.append(std::move(change));
    if (!_switching)
        kit::attempt(this, [this] { return runSwitches(); });
}

// Sends the waiting changes one at a time, each as the whole list and not as a single key. With
// nothing muted, switching a and then b off sends {a} and then {a, b}. If the first request fails,
// _known stays as it was and the second sends {b}.
QCoro::Task<> ProfileScreen::runSwitches()
{
    const QPointer<ProfileScreen> self(this);
    if (!_ref)
        co_return;
    // Raised before the first co_await, so a tap during a request finds it true and appends
    // instead of starting a second runner.
    _switching = true;
    std::shared_ptr<core::Api> api = Doing::api(*_ref);
    while (self && !_pending.isEmpty() && _known) {
        // Taken out before the request goes, so a change that fails is dropped and not tried
        // again.
        const SwitchChange change = _pending.takeFirst();
        const QStringList next =
            more::switched(change.email ? _known->emailMuted : _known->muted, change.key, change.on);
        const bool byEmail = change.email;
        kit::Action act = [api, byEmail, next]() -> QCoro::Task<> {
            co_await writes::profile::setMuted(api, byEmail, next);
        };
        const bool ok = co_await kit::attempt(this, act);
        if (!self)
            co_return;
        // A saved list becomes the base for the next change at once, without waiting for the fresh
        // read that the invalidation asks for.
        if (ok) {
            (change.email ? _known->emailMuted : _known->muted) = next;
            if (_settingsRef)
                _settingsRef->invalidate(notificationSettingsProvider);
        }
    }
    // There is no co_await between the last look at _pending and this line, so a tap cannot add a
    // change in between and leave it without a runner.
    _switching = false;
}

// Opens a form filled with the present values. The api and the session controller are fetched
// before it opens and held by the save action, so a save under way does not depend on the screen.
// The field keys become the names in the answers, which are passed on unchanged.
QCoro::Task<> ProfileScreen::aboutYou()
{
    const QPointer<ProfileScreen> self(this);
    if (!_ref)
        co_return;
    const std::shared_ptr<const api::models::Me> me = _ref->read(core::meProvider);
    if (!me)
        co_return;
    std::shared_ptr<core::Api> api = Doing::api(*_ref);
    std::shared_ptr<core::SessionController> session = _ref->read(core::sessionProvider.notifier);
    QList<pieces::Ask> fields{
        {.key = QStringLiteral("first_name"), .label = QStringLiteral("First name"), .initial = me->firstName},
        {.key = QStringLiteral("last_name"), .label = QStringLiteral("Last name"), .initial = me->lastName},
        {.key = QStringLiteral("phone"), .label = QStringLiteral("Phone"), .initial = me->phone},
        {.key = QStringLiteral("job_title"),
         .label = QStringLiteral("Job title"),
         .initial = me->jobTitle,
         .hint = QStringLiteral("For example: technician")},
    };
    // The write comes first so that the reload fetches the new values. If the write throws,
    // neither the reload nor the notice about the org data happens.
    pieces::Submit save = [api, session, self](QJsonObject answers) -> QCoro::Task<> {
        co_await writes::profile::changeAboutYou(api, answers);
        co_await session->reload();
        if (self && self->_ref)
            Doing::changed(*self->_ref, {QStringLiteral("org")});
    };
    co_await pieces::askForm(this, QStringLiteral("Save"), std::move(fields), save, QStringLiteral("About you"));
}

// The save action holds just the api and uses nothing of the screen, so it needs no QPointer. An
// error from the write passes through it to the form.
QCoro::Task<> ProfileScreen::changePassword()
{
    if (!_ref)
        co_return;
    std::shared_ptr<core::Api> api = Doing::api(*_ref);
    QList<pieces::Ask> fields{
        {.key = QStringLiteral("old_password"),
         .label = QStringLiteral("Password now"),
         .kind = pieces::AskKind::secret},
        {.key = QStringLiteral("new_password"),
         .label = QStringLiteral("New password"),
         .kind = pieces::AskKind::secret,
         .hint = QStringLiteral("At least 8 characters")},
    };
    pieces::Submit save = [api](QJsonObject answers) -> QCoro::Task<> {
        co_await writes::profile::changePassword(api, answers);
    };
    pieces::AskFormOptions options{.about =
                                       QStringLiteral("Every other device is signed out. This one stays signed in.")};
    co_await pieces::askForm(this, QStringLiteral("Change the password"), std::move(fields), save,
                             QStringLiteral("Change the password"), std::move(options));
}

// Deletes in one or two requests. The first goes out without leave to delete the company; if the
// answer is that the company must go too, the user is asked and a second request carries that
// leave. A closed form, a refusal or a failed second request ends the routine before the sign-out.
QCoro::Task<> ProfileScreen::deleteAccount()
{
    const QPointer<ProfileScreen> self(this);
    if (!_ref)
        co_return;
    std::shared_ptr<core::Api> api = Doing::api(*_ref);
    std::shared_ptr<core::SessionController> session = _ref->read(core::sessionProvider.notifier);
    // The typed password lives only in this call, for the second request that may need it.
    auto password = std::make_shared<QString>();
    // Shared like the password, because the submit action writes the value and the code after the
    // form reads it. A plain bool captured by copy would not bring the answer back.
    auto companyToo = std::make_shared<bool>(false);
    // The destructor runs on every way out of the coroutine, an early co_return included. It
    // empties the shared string itself, so an action that still holds the pointer finds no text in
    // it.
    struct Forget {
        std::shared_ptr<QString> text;
        ~Forget()
        {
            text->fill(QChar(u'\0'));
            text->clear();
        }
    } forget{password};
    QList<pieces::Ask> fields{
        {.key = QStringLiteral("password"), .label = QStringLiteral("Your password"), .kind = pieces::AskKind::secret}};
    pieces::Submit first = [api, password, companyToo](QJsonObject answers) -> QCoro::Task<> {
        *password = answers.value(QStringLiteral("password")).toString();
        bool mustGo = false;
        try {
            co_await writes::profile::deleteAccount(api, *password, false);
        } catch (const core::ApiError& e) {
            // An error that names delete_company asks for the second step and is not a failure, so
            // it is swallowed here and the form can end as sent. Any other error goes on to the
            // form.
            if (!e.field(QStringLiteral("delete_company")))
                throw;
            mustGo = true;
        }
        *companyToo = mustGo;
    };
    pieces::AskFormOptions options{
        .about =
            QStringLiteral("You are signed out everywhere and taken out of your company. Work you did stays in the "
                           "history under “Deleted user”. Your email can be used to sign up again.")};
    const bool sent = co_await pieces::askForm(this, QStringLiteral("Delete for good"), std::move(fields), first,
                                               QStringLiteral("Delete your Velmo account?"), std::move(options));
    if (!self || !sent)
        co_return;
    // When this is false the first request has already deleted the account, and the routine goes
    // straight to the toast and the sign-out.
    if (*companyToo) {
        sheets::ConfirmOptions ask{
            .about =
                QStringLiteral("You are the only one in it, so it is deleted with your account, with everything in "
                               "it. This cannot be undone."),
            .danger = true};
        const bool sure = co_await sheets::confirm(this, QStringLiteral("Yes, delete both"),
                                                   QStringLiteral("Delete your company too?"), ask);
        if (!self || !sure)
            co_return;
        // Reads the password typed into the form, so it has to finish before forget leaves scope;
        // awaiting it below sees to that.
        kit::Action both = [api, password]() -> QCoro::Task<> {
            co_await writes::profile::deleteAccount(api, *password, true);
        };
        const bool ok = co_await kit::attempt(this, both);
        if (!self || !ok)
            co_return;
    }
    kit::toast(this, QStringLiteral("Your account was deleted"));
    co_await session->signOut();
}

// Replaces or removes the photo. Each wait, for the choice and for the file, is followed by a test
// of the screen and of the result, so closing the sheet or the picker ends the routine with
// nothing sent.
QCoro::Task<> ProfileScreen::changePhoto()
{
    const QPointer<ProfileScreen> self(this);
    if (!_ref)
        co_return;
    const std::shared_ptr<const api::models::Me> me = _ref->read(core::meProvider);
    QList<sheets::Choice<QString>> choices{
        {QStringLiteral("pick"), QStringLiteral("Choose a picture"), std::nullopt,
         new IconTile({.icon = Icon::image, .tone = QStringLiteral("grey"), .size = 36})}};
    // Without a photo there is nothing to remove, so the sheet has one choice. Further down, an
    // answer other than "remove" is taken as picking a file.
    if (me && me->avatarUrl)
        choices.append({QStringLiteral("remove"), QStringLiteral("Remove photo"), std::nullopt,
                        new IconTile({.icon = Icon::close, .tone = QStringLiteral("red"), .size = 36})});
    const std::optional<QString> chosen =
        co_await sheets::pickOne<QString>(this, std::move(choices), QStringLiteral("Profile photo"));
    if (!self || !chosen || !_ref)
        co_return;
    std::shared_ptr<core::Api> api = Doing::api(*_ref);
    std::shared_ptr<core::SessionController> session = _ref->read(core::sessionProvider.notifier);
    if (*chosen == QLatin1String("remove")) {
        kit::Action act = [api, session]() -> QCoro::Task<> {
            co_await writes::profile::removePhoto(api);
            co_await session->reload();
        };
        co_await kit::attempt(this, act, QStringLiteral("Photo removed"));
        co_return;
    }
    const QStringList pictures{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                               QStringLiteral("webp")};
    const std::optional<core::UploadFile> file = co_await pieces::pickFile(this, pictures);
    if (!self || !file || !_ref)
        co_return;
    // The name says nothing: a path typed into the picker can be any file.
    if (!core::files::isPicture(file->path)) {
        kit::toast(this, QStringLiteral("That file is not a photo."));
        co_return;
    }
    const core::UploadFile picked = *file;
    // Keeps the file, the api and the session for the length of the upload. The screen is needed
    // for the last step alone: if it has gone by then, the photo is still saved and the session
    // still reloaded.
    kit::Action act = [api, session, picked, self]() -> QCoro::Task<> {
        co_await writes::profile::setPhoto(api, picked);
        co_await session->reload();
        if (self && self->_ref)
            Doing::changed(*self->_ref, {QStringLiteral("org")});
    };
    co_await kit::attempt(this, act, QStringLiteral("Photo saved"));
}

} // namespace screens::more
