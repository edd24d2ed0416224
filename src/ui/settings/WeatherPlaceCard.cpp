/*
 * Builds the settings card for the default place of new notes: a title, a hint, a line edit with a
 * save button, and a status label. The constructor fills the field from
 * WeatherSettings::defaultPlace on the NoteHive, and it puts a warning in the status label when
 * the weather service URL is blank. save runs on a button click or on Enter in the field. It
 * stores the field text through WeatherSettings::putDefaultPlace and reports the outcome in the
 * same status label.
 */
#include "settings/WeatherPlaceCard.h"

#include "controls/FailureReport.h"

#include "base/Errors.h"
#include "prefs/NoteHive.h"
#include "theme/Theme.h"
#include "weather/WeatherSettings.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

WeatherPlaceCard::WeatherPlaceCard(NoteHive &hive, QWidget *parent) : QWidget(parent), m_hive(hive)
{
    setObjectName(QStringLiteral("WeatherPlaceCard"));
    // WA_StyledBackground is needed so that the #WeatherPlaceCard rule paints the background and
    // rounded corners of a plain QWidget.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(Theme::qss(QStringLiteral("#WeatherPlaceCard { background: @card; border-radius: 8px; }")));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto *title = new QLabel(QStringLiteral("天气与地址"), this);
    title->setStyleSheet(Theme::qss(QStringLiteral("color: @text; font-size: %1px;").arg(Theme::fontSubtitle)));
    column->addWidget(title);
    auto *hint =
        new QLabel(QStringLiteral("新日记会带上默认地址，并自动填上那里当天的天气；自己选的天气不会被覆盖。"), this);
    hint->setWordWrap(true);
    hint->setStyleSheet(Theme::qss(QStringLiteral("color: @secondaryText; font-size: %1px;").arg(Theme::fontSmall)));
    column->addWidget(hint);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("weatherPlaceField"));
    m_field->setPlaceholderText(QStringLiteral("默认地址，例如：杭州"));
    m_field->setStyleSheet(Theme::qss(QStringLiteral("QLineEdit { background: @inputBackground; color: @text;"
                                                     " border: 1px solid @divider; border-radius: 4px;"
                                                     " padding: 6px 8px; font-size: 14px; }"
                                                     "QLineEdit:focus { border-color: @accent; }")));
    m_save = new QPushButton(QStringLiteral("保存"), this);
    m_save->setCursor(Qt::PointingHandCursor);
    m_save->setStyleSheet(Theme::qss(QStringLiteral("QPushButton { background: @accent; color: @onAccent; border: none;"
                                                    " border-radius: 4px; padding: 6px 16px; font-size: 14px; }"
                                                    "QPushButton:hover { background: @accentHover; }")));
    // Stretch factor 1 gives the field all the spare width, while the button keeps its size hint.
    row->addWidget(m_field, 1);
    row->addWidget(m_save);
    column->addLayout(row);

    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    m_status->setStyleSheet(
        Theme::qss(QStringLiteral("color: @secondaryText; font-size: %1px;").arg(Theme::fontSmall)));
    column->addWidget(m_status);

    // A failure while reading the stored place is only logged, so the field stays empty and the
    // card still opens.
    try {
        m_field->setText(WeatherSettings::defaultPlace(m_hive));
    } catch (const std::exception &e) {
        qInfo().noquote() << "default place unavailable: " << errorMessage(e);
    }
    // The status stays blank when a service URL is set; because of trimmed(), a URL of only
    // whitespace counts as unset.
    m_status->setText(WeatherSettings::serviceUrl().trimmed().isEmpty()
                          ? QStringLiteral("未配置天气服务：天气不会自动填写。")
                          : QString());

    connect(m_save, &QPushButton::clicked, this, &WeatherPlaceCard::save);
    connect(m_field, &QLineEdit::returnPressed, this, &WeatherPlaceCard::save);
}

void WeatherPlaceCard::save()
{
    try {
        WeatherSettings::putDefaultPlace(m_hive, m_field->text());
        // The field is shown trimmed only after the store succeeds, and the status is chosen from
        // that trimmed text, so a field of only spaces reports "已清除默认地址".
        m_field->setText(m_field->text().trimmed());
        m_status->setText(m_field->text().isEmpty() ? QStringLiteral("已清除默认地址") : QStringLiteral("已保存"));
    } catch (const std::exception &e) {
        m_status->setText(FailureReport::sentence(QStringLiteral("保存失败"), e));
    }
}
