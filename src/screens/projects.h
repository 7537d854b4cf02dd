#pragma once
// The Projects tab and the start-a-project form. Until its own work is built the form shows its
// title and what it was opened with.
#include <QWidget>
#include <QString>
#include <optional>

#include "screens/projects/projects_screen.h"

class StartProjectScreen : public QWidget {
    Q_OBJECT
public:
    // quotation: the quotation it starts from
    // internal: an internal project
    StartProjectScreen(std::optional<QString> quotation, bool internal, QWidget* parent = nullptr);

    const std::optional<QString>& quotation() const { return _quotation; }
    bool internal() const { return _internal; }

private:
    std::optional<QString> _quotation;
    bool _internal;
};
