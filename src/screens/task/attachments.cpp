// The lower sections of a task: the photos that show the work, the other files, and the notes
// people write on it, with adding, opening, sending and removing.
#include "screens/task/screen.h"

#include <QPointer>

#include "core/api.h"
#include "core/files.h"
#include "pieces/file_picker.h"
#include "core/format.h"
#include "kit/theme.h"
#include "data/doing.h"
#include "data/writes/tasks.h"
#include "platform/state/state.h"
#include "platform/time/timing.h"
#include "screens/task/parts.h"
#include "scaffold/avatar.h"
#include "kit/inputs.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/toast.h"
#include "kit/cards.h"
#include "kit/marks.h"
#include "scaffold/rebuilding.h"
#include "kit/sheets.h"
#include "pieces/task_rows.h"
#include "kit/foundation/layouts.h"
#include "scaffold/screen.h"
#include "kit/text_fit.h"
#include "kit/foundation/pressable.h"
#include "kit/foundation/icons.h"
#include "kit/foundation/text.h"

namespace screens::task {

using namespace kit;
namespace Doing = data::Doing;
namespace writes = data::writes;
using namespace kit::foundation;
using pieces::GroupTitle;
using scaffold::Avatar;
using scaffold::BarButton;

using api::models::TaskDetail;

using task::txt;

namespace {

// A photo tile: no picture of the photo, an image mark and the name at the bottom left.
class Thumb : public Pressable {
public:
    Thumb(const api::models::StoredFile& file, std::function<void()> onTap, QWidget* parent = nullptr)
        : Pressable(parent), _available(task::fetchable(file))
    {
        setFixedSize(140, 96);
        setRadius(10);
        setToolTip(kit::plainTip(file.name));
        setAccessibleName(file.name);
        // A photo that cannot be fetched keeps its tile, but disabled and without the callback.
        if (_available)
            onPressed = std::move(onTap);
        else
            setEnabled(false);
        _name = kit::text(this, _available ? file.name : file.name + QStringLiteral(" · Not available"),
                          {.size = 12, .color = Qt::white}, 1);
        _name->setParent(this);
        // Placed by hand, as the tile has no layout: 8 in from the left and right, so 124 wide,
        // and 17 high from 71 down to 88, which leaves 8 below.
        _name->setGeometry(8, 96 - 8 - 17, 140 - 16, 17);
    }

protected:
    void paintBackground(QPainter& p) override
    {
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(shape(), VeContext::c(this).ink2);
    }
    void paintContent(QPainter& p) override
    {
        QColor white(Qt::white);
        white.setAlphaF(0.8);
        // Centred across, (140 - 24) / 2 = 58, and 6 above the middle, so the mark ends at 54,
        // clear of the name at 71.
        drawIcon(p, _available ? Icon::image : Icon::block, QRectF(58, 30, 24, 24), white, 24);
    }

private:
    bool _available;
    VText* _name;
};

// The dashed "Add photo" tile.
class AddPhoto : public Pressable {
public:
    AddPhoto(std::function<void()> onTap, QWidget* parent = nullptr) : Pressable(parent)
    {
        setFixedHeight(96);
        setRadius(10);
        setAccessibleName(QStringLiteral("Add photo"));
        onPressed = std::move(onTap);
        auto* box = new QWidget(this);
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(box);
        auto* row = new QHBoxLayout(box);
        row->setSpacing(6);
        row->addStretch(1);
        row->addWidget(new IconView(Icon::photo_camera, 22, VeContext::c(this).ink), 0, Qt::AlignVCenter);
        row->addWidget(kit::text(this, QStringLiteral("Add photo"), {.size = 15, .weight = 600}, 1), 0,
                       Qt::AlignVCenter);
        row->addStretch(1);
        // The icon and the text lie over the tile; letting the mouse through makes a press on them
        // reach the tile itself.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintBackground(QPainter& p) override
    {
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(VeContext::c(this).strongLine, 1.5, Qt::DashLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Half of the 1.5 wide pen falls outside the path, so an inset of 0.75 keeps the whole
        // line within the tile.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);
    }
};

} // namespace

// Gives the heading at least; the photos and the add tile each appear on their own condition, so a
// task no longer open for work still shows its photos.
QWidget* TaskScreen::photoSection(const TaskDetail& t)
{
    const VeColors& c = VeContext::c(this);
    VText* optional = kit::text(this, QStringLiteral("Optional"), {.size = 14, .color = c.muted}, 1);
    auto* section =
        new Col({.gap = 10, .children = {new GroupTitle({.title = QStringLiteral("Photos"), .trailing = optional})}});
    section->setObjectName(QStringLiteral("task.photos"));
    const auto shots = task::photos(t);
    if (!shots.isEmpty()) {
        auto* tiles = new QWidget;
        auto* flow = new FlowLayout(10, 10, tiles);
        for (const api::models::TaskAttachment& a : shots) {
            // The file is copied into the callback, since shots ends with this method while the
            // tile stays. The task that _open() returns is dropped; the coroutine runs on without
            // it.
            auto* tile = new Thumb(a.file, [this, f = a.file] { _open(f); });
            tile->setObjectName(QStringLiteral("photo:") + a.file.id);
            flow->addWidget(tile);
        }
        section->add(tiles);
    }
    if (task::openForWork(t) && task::workingOnIt(t)) {
        auto* add = new AddPhoto([this] { _addFile(true); });
        add->setObjectName(QStringLiteral("task.addPhoto"));
        section->add(add);
    }
    return section;
}

QWidget* TaskScreen::fileSection(const TaskDetail& t)
{
    const VeColors& c = VeContext::c(this);
    // The add link stands without a test of the task's state or the user, unlike the add tile of
    // the photos.
    auto* add = new LinkText({.text = QStringLiteral("+ Add a file"), .onTap = [this] { _addFile(false); }});
    add->setObjectName(QStringLiteral("task.addFile"));
    auto* section =
        new Col({.gap = 10, .children = {new GroupTitle({.title = QStringLiteral("Files"), .trailing = add})}});
    section->setObjectName(QStringLiteral("task.files"));
    const auto list = task::files(t);
    if (!list.isEmpty()) {
        auto* card = new ListCard;
        for (const api::models::TaskAttachment& a : list) {
            const bool available = task::fetchable(a.file);
            QString sub = core::format::firstName(a.file.uploadedBy.fullName) + QStringLiteral(" · ")
                + core::format::fileSize(a.file.size);
            if (!available)
                sub += QStringLiteral(" · Not available");
            // Stays empty for a file that cannot be fetched; _open() makes the same test again
            // before it downloads.
            std::function<void()> onTap;
            if (available)
                onTap = [this, f = a.file] { _open(f); };
            auto* row = new VeRow({.title = a.file.name,
                                   .subtitle = sub,
                                   .leading = new IconTile({.icon = Icon::description, .size = 40}),
                                   .trailing = new IconView(available ? Icon::download : Icon::block, 22, c.ink2),
                                   .onTap = onTap,
                                   .chevron = false});
            kit::fileNameRow(row);
            row->setObjectName(QStringLiteral("file:") + a.file.id);
            card->add(row);
        }
        section->add(card);
    }
    return section;
}

// Returns null when there are no notes, which the caller has to expect.
QWidget* TaskScreen::noteBubbles()
{
    if (_notes.isEmpty())
        return nullptr;
    const VeColors& c = VeContext::c(this);
    auto* col = new Col({.gap = 12, .children = {new GroupTitle({.title = QStringLiteral("Notes")})}});
    // Read once, so that the notes are all measured against the same moment.
    const QDateTime now = platform::time::now();
    for (const api::models::Comment& n : _notes) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("note:") + n.id);
        QHBoxLayout* h = scaffold::bareRow(row, 10);
        h->addWidget(Avatar::of(n.author, 30), 0, Qt::AlignTop);
        auto* bubble = new QWidget;
        bubble->setObjectName(QStringLiteral("note.bubble"));
        bubble->setAttribute(Qt::WA_StyledBackground, false);
        auto* inner = new QHBoxLayout(bubble);
        inner->setContentsMargins(12, 8, 12, 10);
        inner->setSpacing(6);
        VText* head = kit::text(
            this, core::format::firstName(n.author.fullName) + QStringLiteral(" · ") + core::format::ago(n.createdAt),
            {.size = 13, .height = 18, .weight = 600, .color = c.ink2}, 1);
        VText* body = kit::text(this, n.body, {.size = 15});
        body->setObjectName(QStringLiteral("note.body"));
        auto* texts = new QWidget;
        auto* v = new QVBoxLayout(texts);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        v->addWidget(head);
        v->addWidget(body);
        inner->addWidget(texts, 1);
        // The button is for the user's own notes, and strictly before the limit: a note changeable
        // until 14:00 has none at 14:00 itself. The test is made while building, so a button
        // already shown stays until the notes are built anew.
        if (n.author.id == _me && now < n.changeableUntil) {
            auto* remove = new BarButton({.icon = Icon::close,
                                          .tooltip = QStringLiteral("Remove my note (possible until ")
                                              + core::format::clock(n.changeableUntil) + ')',
                                          .onTap = [this, n] { _removeComment(n); },
                                          .iconSize = 16,
                                          .colour = c.ink2});
            remove->setObjectName(QStringLiteral("note.remove"));
            remove->setFixedSize(24, 24);
            inner->addWidget(remove, 0, Qt::AlignTop);
        }
        auto* frame = new task::Bubble(bubble);
        h->addWidget(frame, 1);
        col->add(row);
    }
    return col;
}

// ---- the requests

namespace {
// A coroutine of its own, because its parameters are moved into the coroutine's frame and so live
// through the await; a coroutine lambda would depend on the lambda object staying alive for its
// captures.
QCoro::Task<> openFile(std::shared_ptr<platform::state::ConsumerRef> ref, api::models::StoredFile file)
{
    co_await core::files::openStoredFile(*ref, std::move(file));
}
} // namespace

// Picks a file, then uploads it; the picker is the same for photos and files, and proof goes to
// the write as given. After a success _changed() gets the task as it was before the upload.
QCoro::Task<> TaskScreen::_addFile(bool proof)
{
    // The screen may be destroyed while a wait is on; the guarded pointer turns null then.
    const QPointer<TaskScreen> self(this);
    std::optional<core::UploadFile> file;
    // Fills the local file through a reference. Both file and pick are named locals of this
    // coroutine, so they outlive the await that uses them.
    const kit::Action pick = [this, &file]() -> QCoro::Task<> { file = co_await pieces::pickFile(this); };
    if (!co_await kit::attempt(this, pick))
        co_return;
    // Nothing picked leaves file empty. self is tested before _ref and _task, as those are members
    // and reading them needs a living screen.
    if (!file || !self || !_ref || !_task)
        co_return;
    // A copy, because _task may change or go while the upload runs.
    const TaskDetail t = *_task;
    std::shared_ptr<core::Api> api = Doing::api(*_ref);
    // Captures copies and not the screen, so the request does not need the screen to live on.
    kit::Action send = [api, id = _id, f = *file, proof] { return writes::tasks::addFile(api, id, f, proof); };
    if (co_await kit::attempt(this, send, txt("Added")) && self)
        _changed(t);
}

QCoro::Task<> TaskScreen::_open(api::models::StoredFile file)
{
    if (!_ref || !task::fetchable(file))
        co_return;
    // The download keeps its own link to the container, whatever happens to the screen.
    const std::shared_ptr<platform::state::ConsumerRef> ref = scaffold::detached();
    if (!ref)
        co_return;
    kit::Action open = [ref, file] { return openFile(ref, file); };
    co_await kit::attempt(this, open);
}

// Sends the trimmed text as a note; text of spaces alone counts as empty and is not sent.
QCoro::Task<> TaskScreen::_sendComment()
{
    const QPointer<TaskScreen> self(this);
    const QString text = _text->text().trimmed();
    if (text.isEmpty() || _sending || !_ref || !_task)
        co_return;
    // Set before the first wait, so that a second tap in the meantime ends at the test above.
    _sending = true;
    const TaskDetail t = *_task;
    std::shared_ptr<core::Api> api = Doing::api(*_ref);
    kit::Action send = [api, id = _id, text] { return writes::tasks::addNote(api, id, text); };
    const bool ok = co_await kit::attempt(this, send);
    // Must come before _sending and _text are touched, as both belong to the screen.
    if (!self)
        co_return;
    // Released after a failure too, and the text then stays in the field for another try.
    _sending = false;
    if (ok) {
        _text->clear();
        _changed(t);
    }
}

QCoro::Task<> TaskScreen::_removeComment(api::models::Comment c)
{
    const QPointer<TaskScreen> self(this);
    const sheets::ConfirmOptions removing{.danger = true};
    // The question is awaited first, so the tests to its right see the screen as it is after the
    // answer; a no ends it before them.
    if (!co_await sheets::confirm(this, txt("Remove"), txt("Remove this note?"), removing) || !self || !_ref || !_task)
        co_return;
    const TaskDetail t = *_task;
    std::shared_ptr<core::Api> api = Doing::api(*_ref);
    kit::Action remove = [api, id = _id, note = c.id] { return writes::tasks::removeNote(api, id, note); };
    if (co_await kit::attempt(this, remove) && self)
        _changed(t);
}

} // namespace screens::task
