/*
 * Builds the loading and error pages once and switches between them and the content by visibility.
 * Loaded, the typed part in the header, decides what to show: it calls showLoading or showError
 * when there is no value, and otherwise installs or updates the content before showContent. All of
 * these end in show, which leaves one page visible. The content is hidden and not deleted while
 * another page shows, so its state is there when a value returns.
 */
#include "kit/loaded.h"

#include "kit/theme.h"
#include "platform/state/told.h"
#include "kit/foundation/layouts.h"
#include "kit/foundation/text.h"
#include "kit/base.h"
#include "kit/buttons.h"

#include <QHBoxLayout>
#include <QPainter>

namespace kit {

using namespace foundation;

// The error view's icon, drawn at 32 in muted.

class IconBox : public QWidget {
public:
    explicit IconBox(QWidget* parent) : QWidget(parent) { setFixedSize(32, 32); }
    void setIcon(Icon icon)
    {
        _icon = icon;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        drawIcon(p, _icon, QRectF(rect()), VeContext::c(this).muted, 32);
    }

private:
    Icon _icon = Icon::error_outline;
};

namespace {

// A child centred across the width.
QWidget* centred(QWidget* child, QWidget* parent)
{
    // Equal stretches on both sides take up the spare width, and the child stays in the middle.
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(child);
    row->addStretch(1);
    return box;
}

} // namespace

LoadedBase::LoadedBase(std::function<void()> onRetry, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("loaded"));
    _layout = new ColLayout(0, this);

    _loadingPage = new QWidget(this);
    _loadingPage->setObjectName(QStringLiteral("loaded.loading"));
    auto* loading = new ColLayout(0, _loadingPage);
    loading->setContentsMargins(0, 48, 0, 48);
    _spinner = new Spinner({.size = 36, .stroke = 4});
    loading->addWidget(centred(_spinner, _loadingPage));
    _layout->addWidget(_loadingPage);

    _errorPage = new QWidget(this);
    _errorPage->setObjectName(QStringLiteral("loaded.error"));
    auto* error = new ColLayout(0, _errorPage);
    error->setContentsMargins(0, 32, 0, 32);
    _icon = new IconBox(nullptr);
    error->addWidget(centred(_icon, _errorPage));
    _message = new VText(VTextFields{.alignment = Qt::AlignHCenter | Qt::AlignTop}, _errorPage);
    _message->setObjectName(QStringLiteral("loaded.message"));
    auto* messageBox = new QWidget(_errorPage);
    auto* messageCol = new ColLayout(0, messageBox);
    messageCol->setContentsMargins(0, 10, 0, 0);
    messageCol->addWidget(_message);
    error->addWidget(messageBox);
    _retryBox = new QWidget(_errorPage);
    auto* retryCol = new ColLayout(0, _retryBox);
    retryCol->setContentsMargins(0, 14, 0, 0);
    _retry = new VeButton({.label = QStringLiteral("Try again"), .kind = Btn::grey});
    _retry->setObjectName(QStringLiteral("loaded.retry"));
    _retry->setFixedWidth(160);
    retryCol->addWidget(centred(_retry, _retryBox));
    error->addWidget(_retryBox);
    _layout->addWidget(_errorPage);

    auto restyle = [this] {
        _message->setStyle(ts(this, {.size = 15, .height = 22, .color = VeContext::c(this).muted}));
    };
    // Run once by hand, since onThemeChange calls it only for later changes.
    restyle();
    kit::onThemeChange(this, restyle);
    // Must come after the retry box and button are built, as it uses both.
    setOnRetry(std::move(onRetry));
    show(View::loading);
}

void LoadedBase::setOnRetry(std::function<void()> onRetry)
{
    _onRetry = std::move(onRetry);
    // Hides the whole box and not just the button, so that the 14 px above the button goes too.
    _retryBox->setVisible(bool(_onRetry));
    _retry->setOnPressed(_onRetry);
}

VeButton* LoadedBase::retryButton() const { return _onRetry ? _retry : nullptr; }

QString LoadedBase::errorMessage() const { return _message->text(); }

std::pair<Icon, QString> LoadedBase::describe(const std::exception_ptr& error)
{
    try {
        // A null error skips the rethrow and, like an exception of another type, gets the general
        // message at the end.
        if (error)
            std::rethrow_exception(error);
    } catch (const platform::state::told::Failure& e) {
        return {e.unanswered() ? Icon::wifi_off : Icon::error_outline, e.toldMessage()};
    } catch (...) {}
    return {Icon::error_outline, QString::fromLatin1(kGeneralError)};
}

void LoadedBase::showLoading() { show(View::loading); }

void LoadedBase::showError(const std::exception_ptr& error)
{
    const auto [icon, message] = describe(error);
    _errorIcon = icon;
    _icon->setIcon(icon);
    _message->setText(message);
    show(View::error);
}

void LoadedBase::installContent(QWidget* content)
{
    // An empty widget stands in for a missing content, so content() is not null and Loaded does
    // not take the next value for the first one.
    if (!content)
        content = new QWidget;
    // A builder may return the widget it returned before; going on would delete the content being
    // installed.
    if (_content == content)
        return;
    if (_content) {
        // deleteLater leaves the old content alive until the event loop runs, so it is hidden now
        // to keep it from showing beside the new one.
        _content->hide();
        _content->deleteLater();
    }
    _content = content;
    // setParent leaves a widget hidden, so the content appears only with the showContent that
    // follows.
    content->setParent(this);
    _layout->addWidget(content, 1);
}

void LoadedBase::showContent() { show(View::content); }

// Takes a View and hides QWidget::show inside this class: it picks the page and does not show the
// widget itself.
void LoadedBase::show(View view)
{
    _view = view;
    _loadingPage->setVisible(view == View::loading);
    _errorPage->setVisible(view == View::error);
    // There is no content before the first value, and the pointer also turns null if the content
    // is deleted elsewhere.
    if (_content)
        _content->setVisible(view == View::content);
    // The pages differ in height, so the parent's layout has to ask for the size again.
    updateGeometry();
}

} // namespace kit
