/*
 * Turns a list of question descriptions into a form in a sheet and waits until it has been
 * submitted or given up. Typed answers live in text controllers and the others in a map of values
 * by key; refresh() redraws every block from that state and the last error, so a handler changes
 * state first and then calls it. The main button goes through go(), which checks amounts and takes
 * the answers, then run(), which awaits the caller's action. Success closes the sheet with true;
 * failure keeps the form open with its answers and shows the error.
 */
#include "pieces/ask_form.h"

#include "core/api.h"
#include "core/format.h"
#include "core/typed_amount.h"
#include "kit/foundation/keys.h"
#include "kit/foundation/layouts.h"
#include "kit/foundation/unsent.h"
#include "kit/inputs.h"
#include "kit/base.h"
#include "kit/buttons.h"
#include "kit/cards.h"
#include "kit/chips.h"
#include "kit/toast.h"
#include "kit/theme.h"

#include <QHash>
#include <QJsonValue>
#include <QPointer>
#include <QtDebug>

#include <memory>

namespace pieces {

using namespace kit;
using namespace kit::foundation;
using kit::sheets::DayBounds;
using kit::sheets::Question;

namespace {

// Decides where an answer is kept: these kinds have a controller in _text, the rest an entry in
// _values. The constructor and answers() both branch on it, and build() and refresh() must agree
// by making and treating these kinds as a VeField.
bool typed(AskKind k)
{
    return k == AskKind::text || k == AskKind::secret || k == AskKind::number || k == AskKind::money;
}

// Accepts a date or a date and time; anything else, or an invalid one, is no day. A time is moved
// to the local zone before its date is taken: 20:00 UTC on the 1st is the 2nd at UTC+5:30.
std::optional<QDate> dayOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate && v.toDate().isValid())
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime && v.toDateTime().isValid())
        return v.toDateTime().toLocalTime().date();
    return std::nullopt;
}

// One block is built per field and kept for the form's life, so a field that showIf hides keeps
// its value and has it again when it returns.
class AskFormContent : public Question {
public:
    AskFormContent(kit::sheets::Sheet* sheet, const QString& submitLabel, QList<Ask> fields, Submit submit,
                   const QString& title, const AskFormOptions& o)
        : Question({.title = title,
                    .about = o.about,
                    .main = new VeButton({.label = submitLabel, .kind = Btn::primary}),
                    .onCancel =
                        [s = QPointer<kit::sheets::Sheet>(sheet)] {
                            // The lambda holds its own guarded pointer because it is made for the
                            // base's constructor, before _sheet exists.
                            if (s)
                                s->close(false);
                        }}),
          _sheet(sheet), _fields(std::move(fields)), _submit(std::move(submit))
    {
        setObjectName(QStringLiteral("askForm"));
        _box = new InfoBox({.icon = Icon::error_outline, .text = {}, .tone = QStringLiteral("red")});
        _box->setObjectName(QStringLiteral("askForm.error"));
        _box->setProperty(kit::foundation::kShowsMessage, true); // while shown
        _box->hide();
        insertBlock(-1, _box);
        for (const Ask& a : _fields) {
            if (typed(a.kind)) {
                // Only a string fills a typed field: an initial 500 held as an int opens it empty,
                // while "500" is shown. The form is the controller's parent and so deletes it.
                _text[a.key] = new TextController(
                    a.initial.typeId() == QMetaType::QString ? a.initial.toString() : QString(), this);
            } else if (a.kind == AskKind::toggle) {
                // Stored even when no initial value was given, so switching on and off again
                // compares equal to the opening state, and a shown toggle always has an answer.
                _values[a.key] = a.initial.isValid() ? a.initial.toBool() : false;
            } else if (a.kind == AskKind::day) {
                if (auto d = dayOf(a.initial))
                    _values[a.key] = *d;
            } else if (a.initial.isValid() && !a.initial.isNull()) {
                _values[a.key] = a.initial.toString();
            }
        }
        // Its choices are unsent while they differ from what it opened with.
        auto* draft = new unsent::Draft(this);
        // The copy of _values is taken here, so this must come after the loop that fills in the
        // initial values; earlier, those would count as changes. A choice moved from A to B is
        // unsent, and moved back to A it no longer is.
        draft->setChoices([this, opened = _values] { return _values != opened; });
        for (const Ask& a : _fields) {
            QWidget* block = build(a);
            block->setProperty("askKey", a.key);
            _blocks[a.key] = block;
            insertBlock(-1, block);
        }
        // The button was created in the base's initializer, where this form's members were not yet
        // ready, so its action is attached afterwards.
        mainButton()->setOnPressed([this] { go(); });
        refresh();
    }

    // The answers as the main button sends them.
    QJsonObject answers() const
    {
        // Hidden fields are left out altogether, and an empty answer depends on the kind: text and
        // secrets send an empty string, numbers and amounts are left out, a day sends null, and a
        // choice never made is left out.
        QJsonObject out;
        for (const Ask& a : _fields) {
            if (!shown(a))
                continue;
            if (typed(a.kind)) {
                QString t = _text.value(a.key)->text().trimmed();
                // Sends the text readTyped() gives back, not what was typed. go() has already
                // refused shown amounts with a problem.
                if (a.kind == AskKind::money)
                    t = core::money::readTyped(t).text;
                if (t.isEmpty() && (a.kind == AskKind::number || a.kind == AskKind::money))
                    continue;
                out.insert(a.key, t);
            } else if (a.kind == AskKind::day) {
                const auto d = dayOf(_values.value(a.key));
                out.insert(a.key, d ? QJsonValue(core::format::isoDay(*d)) : QJsonValue(QJsonValue::Null));
            } else if (_values.contains(a.key)) {
                const QVariant v = _values.value(a.key);
                out.insert(a.key, a.kind == AskKind::toggle ? QJsonValue(v.toBool()) : QJsonValue(v.toString()));
            }
        }
        return out;
    }

private:
    bool shown(const Ask& a) const
    {
        if (!a.showIf)
            return true;
        // The condition looks at a toggle's value by key. A missing or non-boolean value counts as
        // off, so a field with showIf {"x", false} shows while "x" has no value, and one with
        // {"x", true} does not.
        const QVariant v = _values.value(a.showIf->first);
        const bool on = v.typeId() == QMetaType::Bool && v.toBool();
        return on == a.showIf->second;
    }

    std::optional<QString> errorFor(const QString& key) const { return _error ? _error->field(key) : std::nullopt; }

    // The returned widget is what refresh() later casts by kind: the VeField or PickerField itself
    // for typed and day fields. Choices and toggles return a wrapper instead, so their inner
    // widgets are recorded in _parts.
    QWidget* build(const Ask& a)
    {
        switch (a.kind) {
        case AskKind::text:
        case AskKind::secret:
        case AskKind::number:
        case AskKind::money: {
            VeFieldFields f{.label = a.label, .controller = _text.value(a.key), .hint = a.hint, .note = a.note};
            // Only plain text may span several lines, and a count of 0 or less becomes 1.
            f.lines = a.kind == AskKind::text ? std::max(1, a.lines) : 1;
            f.obscure = a.kind == AskKind::secret;
            if (a.kind == AskKind::number || a.kind == AskKind::money)
                f.keyboardType = KeyboardKind::number;
            if (a.kind == AskKind::money)
                f.prefixText = QStringLiteral("\u20B9 ");
            auto* field = new VeField(f);
            field->setObjectName(QStringLiteral("askForm.field.") + a.key);
            return field;
        }
        case AskKind::day: {
            const QString key = a.key;
            auto* picker = new PickerField({.label = a.label, .icon = Icon::calendar_today});
            picker->setObjectName(QStringLiteral("askForm.field.") + a.key);
            picker->setOnTap([this, key] { pickDayFor(key); });
            return picker;
        }
        case AskKind::choice: {
            auto* col = new Col({.gap = 6});
            col->setObjectName(QStringLiteral("askForm.field.") + a.key);
            const QString key = a.key;
            auto* pills = new Pills<QString>({.items = a.choices,
                                              .onTap =
                                                  [this, key](const QString& v) {
                                                      // The value is stored before refresh(), which sets
                                                      // the selected pill from _values and also shows or
                                                      // hides the fields that depend on it.
                                                      _values[key] = v;
                                                      refresh();
                                                  },
                                              .title = a.label});
            pills->setObjectName(QStringLiteral("askForm.pills"));
            col->add(pills);
            auto* line = new VText({.text = {}, .style = ts(this, {.size = 13, .height = 18})});
            line->setObjectName(QStringLiteral("askForm.line"));
            col->add(line);
            _parts[key] = {.pills = pills, .line = line};
            return col;
        }
        case AskKind::toggle: {
            const QString key = a.key;
            auto* row = new SwitchRow({.label = a.label, .subtitle = a.note, .onChanged = [this, key](bool on) {
                                           _values[key] = on;
                                           refresh();
                                       }});
            row->setObjectName(QStringLiteral("askForm.switch"));
            _parts[key] = {.toggle = row};
            auto* card = new ListCard({.children = {row}});
            card->setObjectName(QStringLiteral("askForm.field.") + a.key);
            return card;
        }
        }
        // Reached only by a kind outside the cases above; an empty widget keeps the callers, which
        // use the block unchecked, from meeting null.
        return new QWidget;
    }

    // The key is taken by value so that it lives in this coroutine's frame while the picker is
    // open, whatever happens to the tap handler that passed it.
    QCoro::Task<> pickDayFor(QString key)
    {
        const QPointer<AskFormContent> self(this);
        const std::optional<QDate> start = dayOf(self->_values.value(key));
        DayBounds bounds;
        for (const Ask& a : self->_fields)
            if (a.key == key)
                bounds.last = a.lastDay;
        std::optional<QDate> day;
        // Kept as a local because the inner coroutine reads its captures through this object after
        // it resumes; it and the variables it refers to stay in this frame until the wait ends.
        const kit::Action pick = [self, &start, &bounds, &day]() -> QCoro::Task<> {
            day = co_await kit::sheets::pickDay(self, start, bounds);
        };
        // The form may have been closed during the wait, so self is tested before it is used.
        // Without a chosen day the earlier value stays.
        if (!co_await kit::attempt(self, pick) || !self || !day)
            co_return;
        self->_values[key] = *day;
        self->refresh();
    }

    // Shows the state: which blocks, their values and errors, the red box and the button.
    void refresh()
    {
        const VeColors& c = VeContext::c(this);
        QStringList keys;
        for (const Ask& a : _fields)
            keys.append(a.key);
        // An error naming at least one of this form's fields is shown at the fields; the red box
        // is for the others, such as a failure that names no field.
        bool matched = false;
        if (_error)
            for (const QString& name : _error->fields.keys())
                matched = matched || keys.contains(name);
        _box->setVisible(_error && !matched);
        if (_error)
            _box->textView()->setText(_error->message);

        for (const Ask& a : _fields) {
            QWidget* block = _blocks.value(a.key);
            block->setVisible(shown(a));
            const std::optional<QString> err = errorFor(a.key);
            switch (a.kind) {
            case AskKind::text:
            case AskKind::secret:
            case AskKind::number:
            case AskKind::money: static_cast<VeField*>(block)->setError(err); break;
            case AskKind::day: {
                auto* picker = static_cast<PickerField*>(block);
                const auto d = dayOf(_values.value(a.key));
                if (d)
                    picker->setValue(core::format::day(*d), false);
                else
                    picker->setValue(a.hint.value_or(QStringLiteral("No date")), true);
                // An error takes the place of the note, which returns once the error is gone. Only
                // the error sets the message property, since a note is not something to be brought
                // to attention.
                picker->setNote(err ? err : a.note);
                picker->setProperty(kit::foundation::kShowsMessage, err.has_value());
                break;
            }
            case AskKind::choice: {
                const Parts parts = _parts.value(a.key);
                auto* pills = parts.pills;
                const QVariant v = _values.value(a.key);
                // With no value yet the selection is an empty list, so no pill looks chosen.
                if (pills)
                    pills->setSelected(v.isValid() ? QList<QString>{v.toString()} : QList<QString>{});
                if (VText* line = parts.line) {
                    const std::optional<QString> text = err ? err : a.note;
                    line->setText(text.value_or(QString()));
                    line->setStyle(ts(this, {.size = 13, .height = 18, .color = err ? c.danger : c.muted}));
                    line->setVisible(text.has_value());
                    line->setProperty(kit::foundation::kShowsMessage, err.has_value());
                }
                break;
            }
            case AskKind::toggle: {
                if (SwitchRow* row = _parts.value(a.key).toggle)
                    row->setValue(_values.value(a.key).toBool());
                break;
            }
            }
        }
        mainButton()->setBusy(_busy);
    }

    void go()
    {
        // A second press while the action runs would submit the same answers twice.
        if (_busy)
            return;
        // Money is read here, as every money field reads it; a refused amount says why.
        QList<core::FieldMessages::Entry> refused;
        QString first;
        for (const Ask& a : _fields) {
            if (a.kind != AskKind::money || !shown(a))
                continue;
            const core::money::Typed t = core::money::readTyped(_text.value(a.key)->text());
            if (t.problem.isEmpty())
                continue;
            // Every refused amount is collected so that all of them are marked in one go: with two
            // refused, both fields show their own problem and the first one's text becomes the
            // error's message. Nothing is submitted.
            refused.append({a.key, t.problem});
            if (first.isEmpty())
                first = t.problem;
        }
        if (!refused.isEmpty()) {
            _error = core::ApiError(400, first, core::FieldMessages(refused));
            refresh();
            kit::foundation::focusFirstMessage(this);
            return;
        }
        const QJsonObject answers = this->answers();
        // Busy is set before run(), because an action that never suspends finishes inside that
        // call and may already have cleared it or closed the form. For the same reason nothing
        // here follows run().
        _busy = true;
        _error.reset();
        refresh();
        run(_submit, answers);
    }

    // The submit action is copied into this frame, so it lives as long as it runs even when
    // the form is closed meanwhile.
    QCoro::Task<> run(Submit submit, QJsonObject answers)
    {
        const QPointer<AskFormContent> self(this);
        std::optional<core::ApiError> failed;
        try {
            // An empty action counts as success, so the form closes with true.
            if (submit)
                co_await submit(answers);
        } catch (const core::ApiError& e) {
            // Each exception becomes an error to show, because nobody awaits this task and the
            // button would otherwise stay busy. An ApiError is kept whole with its field messages;
            // others are logged and shown as a general message without field names, which puts it
            // in the red box.
            failed = e;
        } catch (const std::exception& e) {
            qWarning() << "askForm: the submit action failed:" << e.what();
            failed = core::ApiError(0, QString::fromLatin1(kScreenWentWrong));
        } catch (...) {
            qWarning() << "askForm: the submit action failed";
            failed = core::ApiError(0, QString::fromLatin1(kScreenWentWrong));
        }
        // The action may outlast the form; from here on members are reached only through the
        // checked pointer.
        if (!self)
            co_return;
        if (!failed) {
            // The draft is marked as sent before the sheet is asked to close, so the choices no
            // longer stand as unsent by then. _busy stays true, which keeps a further press from
            // submitting again.
            if (unsent::Draft* draft = unsent::Draft::of(self))
                draft->sent();
            if (self->_sheet)
                self->_sheet->close(true);
            co_return;
        }
        self->_busy = false;
        self->_error = *failed;
        self->refresh();
        // Comes after refresh(), which puts the messages in place and makes their blocks visible.
        kit::foundation::focusFirstMessage(self);
    }

    QPointer<kit::sheets::Sheet> _sheet;
    QList<Ask> _fields;
    Submit _submit;
    QHash<QString, TextController*> _text;
    QHash<QString, QVariant> _values;
    QHash<QString, QWidget*> _blocks;
    // What a choice's or a toggle's block shows its state with.
    struct Parts {
        Pills<QString>* pills = nullptr;
        VText* line = nullptr;
        SwitchRow* toggle = nullptr;
    };
    // Has entries for choices and toggles only; looking up another key gives a Parts of null
    // pointers, which refresh() tests for.
    QHash<QString, Parts> _parts;
    InfoBox* _box = nullptr;
    std::optional<core::ApiError> _error;
    bool _busy = false;
};

} // namespace

QCoro::Task<bool> askForm(QWidget* context, QString submitLabel, QList<Ask> fields, Submit submit, QString title,
                          AskFormOptions options)
{
    // The builder refers to this coroutine's parameters, which live in its frame until the sheet
    // is done. It moves the fields and the action out, so it can serve for one call only.
    const auto result = co_await kit::sheets::showSheet(context, [&](kit::sheets::Sheet* sheet) -> QWidget* {
        return new AskFormContent(sheet, submitLabel, std::move(fields), std::move(submit), title, options);
    });
    // A sheet that ends without a result counts as not submitted, just like one cancelled with
    // false.
    co_return result && result->toBool();
}

} // namespace pieces
