#pragma once
// The form of a new expense: how much, when, what for, the project and a receipt, sent to the
// CEO. Nothing of it is kept once it closes.
#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "core/api.h"

namespace platform::state {
class ConsumerRef;
}
namespace kit {
class ActionButton;
class PickerField;
class TextController;
class VeField;
} // namespace kit
namespace kit::foundation::unsent {
class Draft;
}
namespace scaffold {
class Screen;
} // namespace scaffold

namespace screens::expenses {

class AddExpenseScreen : public QWidget {
    Q_OBJECT
public:
    // project: the preselected project
    explicit AddExpenseScreen(std::optional<QString> project, QWidget* parent = nullptr);
    ~AddExpenseScreen() override;

    const std::optional<QString>& project() const { return _project; }
    const std::optional<QString>& chosenProject() const { return _chosen; }
    QDate day() const { return _day; }
    const std::optional<core::UploadFile>& receipt() const { return _receipt; }

private:
    void rebuild();
    void fillReceipt();
    void pickDay();
    void pickProject();
    void chooseFile();
    QCoro::Task<> pickDayIn();
    QCoro::Task<> pickProjectIn();
    QCoro::Task<> chooseFileIn();
    QCoro::Task<> send();

    std::optional<QString> _project;
    std::optional<QString> _chosen;
    QDate _day;
    std::optional<core::UploadFile> _receipt;
    std::optional<core::ApiError> _error;

    std::unique_ptr<platform::state::ConsumerRef> _ref;
    kit::TextController* _amountText = nullptr;
    kit::TextController* _descriptionText = nullptr;
    kit::VeField* _amount = nullptr;
    kit::PickerField* _when = nullptr;
    kit::VeField* _description = nullptr;
    kit::PickerField* _projectField = nullptr;
    QWidget* _receiptBox = nullptr;
    kit::ActionButton* _button = nullptr;
    kit::foundation::unsent::Draft* _draft = nullptr;
    scaffold::Screen* _screen = nullptr;
    QWidget* _projectHost = nullptr;
};

} // namespace screens::expenses
