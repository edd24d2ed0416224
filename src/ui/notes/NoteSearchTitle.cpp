#include "notes/NoteSearchTitle.h"

#include "base/Clock.h"
#include "theme/IconUtil.h"
#include "theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

QList<DropdownItem> NoteSearchTitle::yearItems(const QDate &today)
{
    QList<DropdownItem> items{{QStringLiteral("选择年份"), 0}};
    for (int i = 1; i <= 9; ++i)
        items.append({QString::number(today.year() - i + 1), i});
    return items;
}

QList<DropdownItem> NoteSearchTitle::monthItems()
{
    QList<DropdownItem> items{{QStringLiteral("选择月份"), 0}};
    for (int m = 1; m <= 12; ++m)
        items.append({QString::number(m) + QStringLiteral("月"), m});
    return items;
}

NoteSearchTitle::NoteSearchTitle(NoteAction action, QWidget *parent)
    : QWidget(parent), m_action(std::move(action)), m_years(yearItems(Clock::now().date()))
{
    const QString grey = Theme::css(Theme::palette().secondaryText);
    const QString accent = Theme::css(Theme::palette().accent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *row = new QHBoxLayout;
    row->setSpacing(5);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("搜索"));
    m_field->setFixedHeight(35);
    m_field->addAction(IconUtil::icon(QStringLiteral("assets/images/ic_home_left_search.svg")),
                       QLineEdit::LeadingPosition);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { border: none; border-bottom: 1px solid %2;"
                                          " background: transparent; font-size: 15px; padding: 0 2px; }"
                                          "QLineEdit:focus { border-bottom: 1px solid %1; }")
                               .arg(accent, Theme::css(Theme::palette().divider)));
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setFlat(true);
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; font-size: 15px; padding: 0 6px; }"
                                           "QPushButton:hover { color: %2; }")
                                .arg(grey, accent));
    row->addWidget(m_field, 1);
    row->addWidget(m_cancel);
    column->addLayout(row);

    column->addSpacing(20);
    auto *label = new QLabel(QStringLiteral("按日期筛选"), this);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(grey));
    column->addWidget(label);
    column->addSpacing(10);

    auto *dates = new QHBoxLayout;
    dates->setSpacing(20);
    // A year or month chosen applies at once, with the words in the field.
    m_year = new DesignDropdownButton(
        m_years, 108, 0,
        [this](const DropdownItem &item) {
            m_yearIndex = item.value.value_or(0);
            m_action(searchInfo(), NoteActionId::Search);
        },
        this);
    m_month = new DesignDropdownButton(
        monthItems(), 108, 0,
        [this](const DropdownItem &item) {
            m_monthValue = item.value.value_or(0);
            m_action(searchInfo(), NoteActionId::Search);
        },
        this);
    dates->addWidget(m_year);
    dates->addWidget(m_month);
    dates->addStretch(1);
    m_hitCount = new QLabel(this);
    m_hitCount->setObjectName(QStringLiteral("hitCount"));
    m_hitCount->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(grey));
    m_hitCount->hide();
    dates->addWidget(m_hitCount);
    column->addLayout(dates);

    connect(m_field, &QLineEdit::returnPressed, this, [this] { m_action(searchInfo(), NoteActionId::Search); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_action(SearchInfo{}, NoteActionId::CancelSearch); });
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::ShortcutFocusReason); });
}

void NoteSearchTitle::showHitCount(int count)
{
    m_hitCount->setText(QStringLiteral("找到 %1 篇").arg(count));
    m_hitCount->show();
}

SearchInfo NoteSearchTitle::searchInfo() const
{
    SearchInfo info;
    info.keywords = m_field->text();
    if (m_yearIndex != 0) {
        for (const DropdownItem &item : m_years) {
            if (item.value == m_yearIndex)
                info.year = item.key.toInt();
        }
    }
    if (m_monthValue != 0)
        info.month = m_monthValue;
    return info;
}
