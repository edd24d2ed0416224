#include "editor/MarkdownDialogUtil.h"

#include "shell/ThemeUtil.h"
#include "util/AssetImages.h"
#include "util/EditorDateUtil.h"

#include <QCalendarWidget>
#include <QDebug>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {
QFrame *rule(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #E6E6EA; border: none;"));
    return line;
}

QDialog *newDialog(QWidget *parent, const QString &name, const QString &title)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(name);
    dialog->setWindowTitle(title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setStyleSheet(QStringLiteral("QDialog { background: white; }"
                                         "QPushButton { border: none; padding: 6px 12px; color: #7948EA; }"
                                         "QPushButton:hover { background: #F3EFFD; border-radius: 6px; }"));
    return dialog;
}

QLabel *titleLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(18);
    f.setWeight(QFont::Bold);
    label->setFont(f);
    return label;
}

// Calls `done` once with the answer set before the dialog finished (none when dismissed).
template <typename T>
void reportOnFinish(QDialog *dialog, std::shared_ptr<std::optional<T>> answer,
                    std::function<void(std::optional<T>)> done)
{
    QObject::connect(dialog, &QDialog::finished, dialog, [answer, done = std::move(done)](int result) {
        if (done)
            done(result == QDialog::Accepted ? *answer : std::nullopt);
    });
}

template <typename Info>
QDialog *showIconDialog(QWidget *parent, const QString &name, const QString &heading, const QList<Info> &table,
                        std::function<void(std::optional<Info>)> done)
{
    QDialog *dialog = newDialog(parent, name, heading);
    dialog->setFixedSize(142 + 48, 350);
    auto answer = std::make_shared<std::optional<Info>>();
    QStringList icons;
    for (const Info &info : table)
        icons << info.icon;
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(MarkdownDialogUtil::buildGridViewContainer(
        heading, icons,
        [dialog, answer, table](int index) {
            *answer = table.at(index);
            dialog->accept();
        },
        dialog));
    reportOnFinish(dialog, answer, std::move(done));
    dialog->open();
    return dialog;
}
} // namespace

QString MarkdownDialogUtil::resourcePath(const QString &assetPath)
{
    return assetPath.startsWith(QLatin1String(":/")) ? assetPath : QStringLiteral(":/") + assetPath;
}

QWidget *MarkdownDialogUtil::buildGridViewContainer(const QString &heading, const QStringList &icons,
                                                    std::function<void(int)> onTap, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("gridViewContainer"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *label = new QLabel(heading, box);
    label->setObjectName(QStringLiteral("gridHeading"));
    QFont f = label->font();
    f.setPixelSize(24);
    label->setFont(f);
    column->addWidget(label);
    column->addSpacing(10);
    column->addWidget(rule(box));
    column->addSpacing(16);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(20);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < icons.size(); ++i) {
        auto *cell = new QToolButton(box);
        cell->setObjectName(QStringLiteral("gridCell%1").arg(i));
        cell->setProperty("cellIndex", i);
        cell->setProperty("iconPath", icons[i]);
        cell->setIcon(QIcon(resourcePath(icons[i])));
        cell->setIconSize(QSize(20, 20));
        cell->setFixedSize(34, 34);
        cell->setAutoRaise(true);
        cell->setCursor(Qt::PointingHandCursor);
        cell->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 8px; }"
                                           "QToolButton:hover { background: #F3EFFD; }"));
        QObject::connect(cell, &QToolButton::clicked, box, [onTap, i] { onTap(i); });
        grid->addWidget(cell, i / 3, i % 3);
    }
    column->addLayout(grid);
    column->addStretch(1);
    return box;
}

QDialog *MarkdownDialogUtil::showWeatherDialog(QWidget *parent, std::function<void(std::optional<WeatherInfo>)> done)
{
    return showIconDialog<WeatherInfo>(parent, QStringLiteral("weatherDialog"), QStringLiteral("天气"),
                                       AssetImages::weather().getWeatherList(), std::move(done));
}

QDialog *MarkdownDialogUtil::showEmojiDialog(QWidget *parent, std::function<void(std::optional<EmojiInfo>)> done)
{
    return showIconDialog<EmojiInfo>(parent, QStringLiteral("emojiDialog"), QStringLiteral("心情"),
                                     AssetImages::emoji().getEmojiList(), std::move(done));
}

QDialog *MarkdownDialogUtil::showAddressDialog(QWidget *parent, const QString &location,
                                               std::function<void(std::optional<QString>)> done)
{
    QDialog *dialog = newDialog(parent, QStringLiteral("addressDialog"), QStringLiteral("修改地址"));
    auto answer = std::make_shared<std::optional<QString>>();
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(titleLabel(QStringLiteral("修改地址"), dialog));
    auto *field = new QLineEdit(location, dialog);
    field->setObjectName(QStringLiteral("addressField"));
    field->setPlaceholderText(QStringLiteral("地址"));
    field->setMinimumWidth(260);
    field->setMaximumHeight(130);
    layout->addWidget(field);
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    QPushButton *update = buttons->addButton(QStringLiteral("更新"), QDialogButtonBox::AcceptRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    update->setObjectName(QStringLiteral("updateButton"));
    update->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog, field, answer] {
        *answer = field->text();
        dialog->accept();
    });
    layout->addWidget(buttons);
    reportOnFinish(dialog, answer, std::move(done));
    dialog->open();
    return dialog;
}

QDialog *MarkdownDialogUtil::showCalenderDialog(QWidget *parent, std::function<void(std::optional<QDate>)> done)
{
    QDialog *dialog = newDialog(parent, QStringLiteral("calendarDialog"), QStringLiteral("修改日期"));
    auto answer = std::make_shared<std::optional<QDate>>();
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(titleLabel(QStringLiteral("修改日期"), dialog));

    auto *scroll = new QScrollArea(dialog);
    scroll->setFixedSize(350, 350);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *calendar = new QCalendarWidget;
    calendar->setObjectName(QStringLiteral("calendar"));
    calendar->setMinimumDate(EditorDateUtil::firstDay());
    calendar->setMaximumDate(EditorDateUtil::lastDay());
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setGridVisible(false);
    QTextCharFormat today;
    today.setForeground(QColor::fromRgba(ThemeUtil::accent));
    today.setFontWeight(QFont::Bold);
    calendar->setDateTextFormat(QDate::currentDate(), today);
    scroll->setWidget(calendar);
    layout->addWidget(scroll);

    // The calendar always highlights a date; nothing counts as chosen until a day is tapped.
    const auto tap = [calendar, answer](QDate day) {
        qInfo().noquote() << "selectDay = " + day.toString(Qt::ISODate) +
                                 " focuseDay = " + QDate(calendar->yearShown(), calendar->monthShown(), 1)
                                                       .toString(QStringLiteral("yyyy-MM"));
        if (!*answer || **answer != day) {
            *answer = day;
            calendar->setCurrentPage(day.year(), day.month());
        }
    };
    QObject::connect(calendar, &QCalendarWidget::clicked, dialog, tap);
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, tap);

    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    QPushButton *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    ok->setObjectName(QStringLiteral("okButton"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    layout->addWidget(buttons);
    reportOnFinish(dialog, answer, std::move(done));
    dialog->open();
    return dialog;
}
