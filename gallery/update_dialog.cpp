// The update dialog in each of its states: offered with what is new, with the previous
// update's problem, downloading, installing, and after a failed download.
#include "gallery.h"

#include "kit/theme.h"
#include "kit/foundation/layouts.h"
#include "kit/foundation/shadow.h"
#include "scaffold/update_dialog.h"

#include <QPainter>

using namespace core;
using namespace kit::foundation;
using namespace scaffold;

namespace {

// The dialog's card with the shadow the overlay gives it.
class Card : public QWidget {
public:
    explicit Card(QWidget* content)
    {
        auto* layout = new MaxWidthLayout(440, Qt::AlignLeft, this);
        // The margins leave room for the shadow around the content, and paintEvent uses the same
        // four numbers. At 480 wide they leave 480 - 20 - 20 = 440, the layout's maximum. Change
        // all of these together.
        layout->setContentsMargins(20, 12, 20, 28);
        layout->setWidget(content);
        setMaximumWidth(480);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The text wraps, so the height depends on the width. The flag tells the outer layout to
        // ask heightForWidth() below.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return layout()->totalHeightForWidth(w); }
    QSize sizeHint() const override { return {480, heightForWidth(480)}; }

protected:
    // Paints the shadow only. The content is a child widget and so is drawn afterwards, on top of
    // it. For a card 480 wide the rectangle runs from 20 to 460, just where the layout puts the
    // content.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(rect()).adjusted(20, 12, -20, -28);
        paintShadow(p, card, 16, 24);
    }
};

// The values are given by position, so they must follow the order of the fields in Release. Only
// the notes differ between the boxes.
updates::Release release(QString notes)
{
    return updates::Release{"1.4.2",           std::move(notes),
                            "velmo-1.4.2.zip", "https://download.velmo.example/velmo-1.4.2.zip",
                            48'000'000,        "aa"};
}

// Mixes the forms that notes can take: lines with "-", one with "*", an empty line and a last line
// without a mark.
const QString notes = QStringLiteral("- Plans open twice as fast on large projects\n"
                                     "* Receipts can be photographed straight into an expense\n"
                                     "\n"
                                     "- Chat keeps your draft when you switch rooms\n"
                                     "Fixes for the statistics of last month");

} // namespace

GALLERY_PAGE(update_dialog)
{
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    auto* flow = new ColLayout(8, page);
    flow->setContentsMargins(0, 8, 0, 8);

    using update_dialog::UpdateBox;
    auto* offered = new UpdateBox(release(notes), "1.0.2", std::nullopt);
    // No notes here, so the previous update's problem stands alone; `failed` below has both.
    auto* problem = new UpdateBox(release(QString()), "1.0.2",
                                  QStringLiteral("the new files could not be copied (a Velmo file is still in use)"));
    auto* downloading = new UpdateBox(release(notes), "1.0.2", std::nullopt);
    // A fraction of one, not a percentage. The full 1.0 given to the next box is what moves it
    // from downloading to installing.
    downloading->setProgress(0.456);
    auto* installing = new UpdateBox(release(QString()), "1.0.2", std::nullopt);
    installing->setProgress(1.0);
    auto* failed = new UpdateBox(release(notes), "1.0.2", QStringLiteral("the update stopped before it finished"));
    // Set after construction, and apart from the problem passed to the constructor: this box
    // carries an old problem and a new error at once.
    failed->setError(QStringLiteral("The download did not finish. Try again."));
    // The order of the list is the order on the page. Each box gets a card of its own, kept at the
    // left so that it is not stretched.
    for (QWidget* box : {offered, problem, downloading, installing, failed})
        flow->addWidget(new Card(box), 0, Qt::AlignLeft);
    return page;
}
