#pragma once
// Shows a fetched value: the content when there is a value (also while it reloads and after a
// failed reload), else a spinner while loading, else the error in place with an optional
// "Try again".
//
// The content widget is built once, from the first value, and then kept: later values go to
// `update`, so typed text, focus and scroll positions survive every refresh.
//
//   _list = new Loaded<QList<api::models::TaskCard>>({
//       .builder = [this](const auto& tasks) { return buildList(tasks); },
//       .update = [this](QWidget*, const auto& tasks) { fillList(tasks); },
//       .onRetry = [this] { _ref.invalidate(tasksProvider); },
//   });
//   _ref.watch(tasksProvider) each rebuild  ->  _list->setValue(value);
//
// Without `update`, a new value (one that differs, where T has ==) builds the content again
// in place of the old one: fine for a small, stateless content.
#include "platform/state/async.h"
#include "kit/foundation/icons.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <concepts>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace kit::foundation {
class ColLayout;
}

namespace kit::foundation {
class VText;
}

namespace kit {

class Spinner;
class VeButton;

// The part of Loaded that does not depend on the value's type.
class LoadedBase : public QWidget {
    Q_OBJECT
public:
    enum class View { loading, error, content };

    View view() const { return _view; }
    // The builder's widget, once built (kept while the spinner or an error shows instead).
    QWidget* content() const { return _content; }

    // The error view's parts, for what it shows now.
    foundation::Icon errorIcon() const { return _errorIcon; }
    QString errorMessage() const;
    VeButton* retryButton() const; // nullptr without onRetry
    Spinner* spinner() const { return _spinner; }

    void setOnRetry(std::function<void()> onRetry);

    // The text for an error that is not a platform::state::told::Failure (an ApiError), and for a content that
    // failed to build.
    static constexpr const char* kGeneralError = "Something went wrong on this screen.";

    // What the error view shows for an error: wifi-off and the message for a platform::state::told::Failure
    // that got no answer (an ApiError of status 0), error-outline and the message for any
    // other, and error-outline with the general text for anything else.
    static std::pair<foundation::Icon, QString> describe(const std::exception_ptr& error);

protected:
    explicit LoadedBase(std::function<void()> onRetry, QWidget* parent);
    void showLoading();
    void showError(const std::exception_ptr& error);
    // Installs the content (replacing and deleting an older one) and shows it.
    void installContent(QWidget* content);
    void showContent();

private:
    void show(View view);

    View _view = View::loading;
    foundation::ColLayout* _layout;
    QWidget* _loadingPage;
    QWidget* _errorPage;
    QPointer<QWidget> _content;
    Spinner* _spinner;
    class IconBox* _icon;
    foundation::VText* _message;
    QWidget* _retryBox = nullptr;
    VeButton* _retry = nullptr;
    foundation::Icon _errorIcon = foundation::Icon::error_outline;
    std::function<void()> _onRetry;
};

template<class T>
class Loaded : public LoadedBase {
public:
    struct Fields {
        platform::state::Async<T> value = {};
        std::function<QWidget*(const T&)> builder = {};              // the content, once
        std::function<void(QWidget* content, const T&)> update = {}; // every later value
        std::function<void()> onRetry = {};                          // "Try again"
    };

    explicit Loaded(Fields fields, QWidget* parent = nullptr)
        : LoadedBase(fields.onRetry, parent), _builder(std::move(fields.builder)), _update(std::move(fields.update))
    {
        setValue(fields.value);
    }

    const platform::state::Async<T>& value() const { return _value; }

    void setValue(const platform::state::Async<T>& value)
    {
        const bool hadShown = _shown.has_value();
        _value = value;
        if (!value.hasValue()) {
            if (!value.hasError())
                showLoading();
            else
                showError(value.error());
            return;
        }
        try {
            const T& v = value.value();
            if (!content()) {
                installContent(_builder ? _builder(v) : nullptr);
            } else if (_update) {
                _update(content(), v);
            } else if (!hadShown || !sameAsShown(v)) {
                installContent(_builder ? _builder(v) : nullptr);
            }
            remember(v);
            showContent();
        } catch (...) {
            // A content that cannot be built from this value is this screen's failure.
            showError(std::current_exception());
        }
    }

private:
    bool sameAsShown(const T& v) const
    {
        if constexpr (std::equality_comparable<T>)
            return _shown && *_shown == v;
        else
            return false;
    }
    void remember(const T& v)
    {
        if constexpr (std::equality_comparable<T>)
            _shown = v;
        else
            _shown.emplace(std::monostate{});
    }

    using Shown = std::conditional_t<std::equality_comparable<T>, T, std::monostate>;
    platform::state::Async<T> _value;
    std::optional<Shown> _shown;
    std::function<QWidget*(const T&)> _builder;
    std::function<void(QWidget*, const T&)> _update;
};

} // namespace kit
