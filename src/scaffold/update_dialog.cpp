/*
 * Offers a newer release in a dialog and carries the download from the button press to the end.
 * Both checks, the one at start and the one the user asks for, fetch a release and pass it to
 * offerUpdate, which shows an UpdateBox in an overlay. The box switches between an idle part with
 * the buttons and a busy part with the progress; whether _progress holds a value decides which one
 * shows, and every change goes through refresh(). Steps that resume after a wait look again at a
 * QPointer or fetch their widget late, because the screen or the box may be gone by then.
 */
#include "scaffold/update_dialog.h"

#include "kit/theme.h"
#include "kit/foundation/layouts.h"
#include "kit/foundation/overlay.h"
#include "kit/foundation/text.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/cards.h"
#include "kit/toast.h"
#include "kit/status.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace scaffold {

namespace updates = core::updates;
using namespace kit;
using namespace kit::foundation;

namespace update_dialog {

namespace {

// The card's own room around its content (no size is given for it).
constexpr int kPadding = 24;
// Serves twice: as the width given to the overlay's options and as the width at which sizeHint
// measures the box's height.
constexpr int kMaxWidth = 440;

const QString failedText = QStringLiteral("The download did not finish. Try again.");

// One flag for the whole process, so a shell that is built again in the same run does not ask
// again.
bool g_startCheckRan = false;

// An empty widget as a gap. The columns have no spacing of their own because the gaps differ, and
// a gap placed inside a part disappears when that part is hidden.
QWidget* space(int height, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setFixedHeight(height);
    return w;
}

// The download's progress: a track with the share done in the colour of work under way.
class ProgressLine : public QWidget {
public:
    explicit ProgressLine(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(8);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    void setValue(double value)
    {
        // The bar takes 0 to 1 only, so a report of 1.2 fills it and goes no further.
        _value = std::clamp(value, 0.0, 1.0);
        update();
    }
    double value() const { return _value; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        kit::paintShareBar(p, this, _value, 4);
    }

private:
    double _value = 0;
};

// The notes' scroll area: its bar is always there, so the lines wrap at the width beside it.
class NotesScroll : public ShrinkScrollArea {
public:
    using ShrinkScrollArea::ShrinkScrollArea;
    // Without taking off the bar's width the lines would be measured wider than they are laid out,
    // and the height could come out a line or more short. With a bar 12 wide, a width of 392 is
    // measured as 380.
    int heightForWidth(int width) const override
    {
        return ShrinkScrollArea::heightForWidth(width - verticalScrollBar()->sizeHint().width());
    }
};

// The toast on the context's window goes before the dialog or the answer shows.
void hideToast(QWidget* context)
{
    QWidget* window = context ? context->window() : nullptr;
    if (!window)
        return;
    // Only a host that sits directly on the window counts; hosts deeper in the tree are left
    // alone.
    if (auto* host = window->findChild<ToastHost*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (Toast* shown = host->current()) {
            // hide() takes the toast off the screen at once, while deleteLater() frees it only
            // when control is back in the event loop.
            shown->hide();
            shown->deleteLater();
        }
    }
}

// The screen that asked is still there for the answer.
bool shown(const QPointer<QWidget>& context) { return context && context->isVisible(); }

} // namespace

// Turns the release's plain text into one entry per line to show. "- Faster start\n\n* New
// icons\nThanks" gives "• Faster start", "• New icons" and "Thanks"; empty or blank notes give an
// empty list, which makes build() hide the whole notes part.
QStringList noteLines(const QString& notes)
{
    QStringList out;
    for (const QString& raw : notes.split('\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // Just the first character is replaced, so the space that follows the mark in the text
        // stays as the space after the bullet.
        if (line.startsWith('-') || line.startsWith('*'))
            out.append(QStringLiteral("•") + line.mid(1));
        else
            out.append(line);
    }
    return out;
}

void resetStartCheck() { g_startCheckRan = false; }

// ---- UpdateBox

UpdateBox::UpdateBox(updates::Release release, QString runningVersion, std::optional<QString> problem, QWidget* parent)
    : QWidget(parent), _release(std::move(release)), _running(std::move(runningVersion)), _problem(std::move(problem))
{
    setObjectName(QStringLiteral("updateBox"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The order matters: restyle() and refresh() use the labels and parts that build() creates.
    // The theme callback comes last for the same reason.
    build();
    restyle();
    refresh();
    kit::onThemeChange(this, [this] { restyle(); });
}

// Creates every part once, for both states; afterwards refresh() only shows, hides and fills them.
// Labels get no style here, since restyle() sets it.
void UpdateBox::build()
{
    _column = new ColLayout(0, this);
    _column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);

    auto* head = new QWidget(this);
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 0);
    headRow->setSpacing(12);
    headRow->addWidget(new StatusLamp({.word = QStringLiteral("working"), .size = 40}, head), 0, Qt::AlignVCenter);
    auto* titles = new QWidget(head);
    auto* titleCol = new ColLayout(0, titles);
    titleCol->setContentsMargins(0, 0, 0, 0);
    _title = new VText(VTextFields{.text = QStringLiteral("Update available")}, titles);
    _title->setObjectName(QStringLiteral("update.title"));
    _version = new VText(
        VTextFields{.text = QStringLiteral("Version ") + _release.version + QStringLiteral(" · you have ") + _running},
        titles);
    _version->setObjectName(QStringLiteral("update.version"));
    titleCol->addWidget(_title);
    titleCol->addWidget(_version);
    headRow->addWidget(titles, 1, Qt::AlignVCenter);
    _column->addWidget(head);

    const QStringList lines = noteLines(_release.notes);
    _notes = new QWidget(this);
    _notes->setObjectName(QStringLiteral("update.notes"));
    auto* notesCol = new ColLayout(0, _notes);
    notesCol->setContentsMargins(0, 0, 0, 0);
    notesCol->addWidget(space(16, _notes));
    _notesTitle = new VText(VTextFields{.text = QStringLiteral("What is new")}, _notes);
    _notesTitle->setObjectName(QStringLiteral("update.notesTitle"));
    notesCol->addWidget(_notesTitle);
    notesCol->addWidget(space(6, _notes));
    auto* scroll = new NotesScroll(_notes);
    scroll->setObjectName(QStringLiteral("update.notesScroll"));
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Made without a parent and filled first, then handed to the scroll area by setContent.
    auto* list = new QWidget;
    auto* listCol = new ColLayout(4, list);
    // The 10 on the right keeps the text clear of the scroll bar.
    listCol->setContentsMargins(0, 0, 10, 0);
    for (const QString& line : lines) {
        auto* v = new VText(VTextFields{.text = line}, list);
        v->setObjectName(QStringLiteral("update.note"));
        listCol->addWidget(v);
        _noteLines.append(v);
    }
    scroll->setContent(list);
    notesCol->addWidget(scroll, 1);
    _notes->setVisible(!lines.isEmpty());
    _column->addWidget(_notes, 1);

    _column->addWidget(space(18, this));

    _idle = new QWidget(this);
    auto* idleCol = new ColLayout(0, _idle);
    idleCol->setContentsMargins(0, 0, 0, 0);
    // The message has a box of its own so that its 10 px of room below goes away together with it
    // when there is nothing to say.
    auto* messageBox = new QWidget(_idle);
    auto* messageCol = new ColLayout(0, messageBox);
    messageCol->setContentsMargins(0, 0, 0, 10);
    _message = new VText(VTextFields{}, messageBox);
    _message->setObjectName(QStringLiteral("update.message"));
    messageCol->addWidget(_message);
    idleCol->addWidget(messageBox);
    _now = new VeButton({.label = QStringLiteral("Update now"),
                         .onPressed = [this] { startInstall(); },
                         .kind = Btn::primary,
                         .icon = Icon::download},
                        _idle);
    _now->setObjectName(QStringLiteral("update.now"));
    idleCol->addWidget(_now);
    idleCol->addWidget(space(8, _idle));
    _later = new VeButton({.label = QStringLiteral("Later"),
                           .onPressed =
                               [this] {
                                   // The overlay is looked up at the press, not in build(),
                                   // because the box is constructed before it is put into one.
                                   if (Overlay* layer = Overlay::of(this))
                                       layer->dismiss();
                               },
                           .kind = Btn::text},
                          _idle);
    _later->setObjectName(QStringLiteral("update.later"));
    idleCol->addWidget(_later);
    _column->addWidget(_idle);

    _busy = new QWidget(this);
    auto* busyCol = new ColLayout(0, _busy);
    busyCol->setContentsMargins(0, 0, 0, 0);
    _status = new VText(VTextFields{}, _busy);
    _status->setObjectName(QStringLiteral("update.status"));
    busyCol->addWidget(_status);
    busyCol->addWidget(space(8, _busy));
    _bar = new ProgressLine(_busy);
    _bar->setObjectName(QStringLiteral("update.progress"));
    busyCol->addWidget(_bar);
    _column->addWidget(_busy);
}

// The styles hold colour values taken from the current theme, so they are all set again when the
// theme changes. The card's own colour is read at each paint instead.
void UpdateBox::restyle()
{
    const VeColors& c = VeContext::c(this);
    _title->setStyle(ts(this, {.size = 20, .height = 26, .weight = 600}));
    _version->setStyle(ts(this, {.size = 14, .color = c.ink2}));
    _notesTitle->setStyle(ts(this, {.size = 15, .weight = 600}));
    for (VText* line : _noteLines)
        line->setStyle(ts(this, {.size = 15, .height = 22, .weight = 400, .color = c.ink2}));
    _message->setStyle(ts(this, {.size = 14, .color = c.danger}));
    _status->setStyle(ts(this, {.size = 14, .color = c.ink2}));
}

// Progress 0.426 gives "Downloading… 43%". From 1 on the download is over and the text changes to
// "Installing…", while 0.996 still rounds to "Downloading… 100%".
QString UpdateBox::busyText(double progress)
{
    if (progress >= 1)
        return QStringLiteral("Installing…");
    return QStringLiteral("Downloading… ") + QString::number(std::lround(progress * 100)) + '%';
}

void UpdateBox::refresh()
{
    // A failure from this dialog goes before the problem left by an earlier update, so only one
    // message shows at a time. With neither, the message box is hidden.
    const std::optional<QString> say = _error ? _error
        : _problem ? std::optional<QString>(QStringLiteral("The last update did not go in: ") + *_problem
                                            + QStringLiteral(". Close every Velmo window and try again."))
                   : std::nullopt;
    _message->setText(say.value_or(QString()));
    _message->parentWidget()->setVisible(say.has_value());
    // Tests whether a value is present, not its size: a progress of 0.0 already counts as busy.
    _idle->setVisible(!_progress);
    _busy->setVisible(_progress.has_value());
    if (_progress) {
        _status->setText(busyText(*_progress));
        // The cast holds because build() puts nothing but a ProgressLine into _bar.
        static_cast<ProgressLine*>(_bar)->setValue(*_progress);
    }
    // Showing or hiding parts changes the height the box needs, so the cached layout is dropped
    // and the parent is told to ask again.
    _column->invalidate();
    updateGeometry();
}

void UpdateBox::setProgress(std::optional<double> progress)
{
    _progress = progress;
    refresh();
}

void UpdateBox::setError(std::optional<QString> error)
{
    _error = std::move(error);
    refresh();
}

void UpdateBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(VeContext::c(this).surface);
    p.drawRoundedRect(QRectF(rect()), 16, 16);
}

int UpdateBox::heightForWidth(int width) const { return _column->totalHeightForWidth(width); }

QSize UpdateBox::sizeHint() const { return {kMaxWidth, heightForWidth(kMaxWidth)}; }

void UpdateBox::startInstall()
{
    // A press while a download is under way must not start a second one.
    if (_progress)
        return;
    // Cleared before setProgress, whose refresh() then shows both changes at once. A retry thus
    // begins without the old failure text.
    _error.reset();
    setProgress(0.0);
    // The task is not awaited, so nobody would receive an exception from it; install() therefore
    // catches everything itself.
    install(_release);
}

QCoro::Task<> UpdateBox::install(updates::Release release)
{
    // The box can be destroyed while the download runs, so after the wait and in each progress
    // report it is reached only through this pointer. The release is a parameter by value for the
    // same reason: the coroutine keeps its own copy.
    const QPointer<UpdateBox> self(this);
    try {
        const std::function<void(double)> report = [self](double p) {
            if (self)
                self->setProgress(p);
        };
        co_await updates::installUpdate(release, report);
        if (self)
            if (Overlay* layer = Overlay::of(self))
                layer->dismiss();
    } catch (...) {
        // Whatever broke, the user sees one text and can try again.
        if (self) {
            // Set directly, without a refresh, so that setError brings back the buttons and the
            // message in a single step.
            self->_progress.reset();
            self->setError(failedText);
        }
    }
}

// ---- Offering and checking

QCoro::Task<> offerUpdate(QWidget* context, updates::Release release, QString current, std::optional<QString> problem)
{
    if (!context)
        co_return;
    auto* box = new UpdateBox(std::move(release), std::move(current), std::move(problem));
    // The overlay may ask canDismiss when the box is already gone; the pointer then makes the
    // answer no instead of reaching into a deleted widget.
    const QPointer<UpdateBox> guard(box);
    OverlayOptions options = OverlayOptions::dialogPage(kMaxWidth);
    options.name = QStringLiteral("updateDialog");
    options.margins = [](QSize) { return QMargins(16, 24, 16, 24); };
    options.fill = Qt::transparent; // the box paints its card, in the theme of the moment
    options.radius = 16;
    options.dismissible = false;
    // Esc is "Later" while idle; nothing closes the dialog while it downloads.
    options.canDismiss = [guard] { return guard && !guard->isBusy(); };
    co_await showOverlay(context, box, options);
}

QCoro::Task<> checkUpdatesOnStart(std::function<QWidget*()> context)
{
    if (!updates::updatesSupported() || g_startCheckRan)
        co_return;
    // Set before the first wait, so a second call made while the check is running returns at once.
    // It stays set after a failure too, which leaves one attempt per run; where updates are not
    // supported it is never set.
    g_startCheckRan = true;
    try {
        const std::optional<QString> problem = co_await updates::lastUpdateProblem();
        const std::optional<updates::Release> release = co_await updates::checkForUpdate();
        if (!release)
            co_return; // the problem read above is dropped unseen
        const QString version = co_await updates::currentVersion();
        // The widget is asked for only now, after the waits, so the dialog opens on what is there
        // at this moment. No function or a null result ends the check quietly.
        QWidget* at = context ? context() : nullptr;
        if (!at)
            co_return;
        co_await offerUpdate(at, *release, version, problem);
    } catch (...) {
        // Silent: the user did not ask, and the next run checks again.
    }
}

QCoro::Task<> checkUpdatesNow(QWidget* context)
{
    const QPointer<QWidget> guard(context);
    if (!updates::updatesSupported()) {
        kit::toast(context, QStringLiteral("Updates work in the installed phone and Windows apps."));
        co_return;
    }
    kit::toast(context, QStringLiteral("Looking for a new version…"));
    try {
        const std::optional<updates::Release> release = co_await updates::checkForUpdate();
        // Needed in both outcomes: the toast names it when there is nothing newer, and the dialog
        // shows it beside the new version.
        const QString version = co_await updates::currentVersion();
        if (!shown(guard))
            co_return;
        // The "Looking for a new version…" toast has served its purpose once an answer is there.
        hideToast(guard);
        if (!release) {
            kit::toast(guard, QStringLiteral("You have the latest version (") + version + QStringLiteral(")."));
            co_return;
        }
        co_await offerUpdate(guard, *release, version);
    } catch (...) {
        // A failure is told here, unlike in the check at start, because the user is waiting for an
        // answer; if the screen has gone, it is dropped.
        if (shown(guard))
            kit::toast(guard, QStringLiteral("Could not check for updates. Check the internet connection."));
    }
}

} // namespace update_dialog

} // namespace scaffold
  // namespace update_dialog
