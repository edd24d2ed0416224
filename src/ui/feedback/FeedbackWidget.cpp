/*
 * Lays out the feedback page inside a scroll area that scrolls only vertically: a heading, two
 * contact cards filled from AppConfig, and a form whose three fields send() turns into a JSON body
 * for FeedbackApi::sendFeedback. The page keeps no request state. Each answer is handled in its
 * own continuation, which clears the fields only on a 200 code, shows a message bar, and emits
 * answered whether the request came back or failed. contactCard records each value it shows, so
 * contactValues reports the cards in the order they were created.
 */
#include "feedback/FeedbackWidget.h"

#include "app/AppContext.h"
#include "base/AppConfig.h"
#include "controls/CardGridLayout.h"
#include "controls/MessageBar.h"
#include "service/FeedbackApi.h"
#include "service/ServiceError.h"
#include "theme/IconUtil.h"
#include "theme/Theme.h"

#include <QDebug>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Makes a plain-text label, so any markup in the text is shown literally. It is sized in pixels
// and coloured by the theme role named in colourRole, written as @role for Theme::qss.
QLabel *textLabel(const QString &text, int pixelSize, const QString &colourRole, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    l->setFont(f);
    l->setStyleSheet(Theme::qss(QStringLiteral("color: @%1;").arg(colourRole)));
    return l;
}

// An empty value shows a fixed placeholder text instead of a blank card line.
QString orUnset(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("未设置") : value;
}

} // namespace

FeedbackWidget::FeedbackWidget(QNetworkAccessManager &network, QWidget *parent) : QWidget(parent), m_network(network)
{
    setObjectName(QStringLiteral("FeedbackWidget"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("feedbackScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With horizontal scrolling off and a resizable content widget, the page follows the
    // viewport's width and scrolls only vertically.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("feedbackContent"));
    content->setAttribute(Qt::WA_StyledBackground);
    content->setStyleSheet(Theme::qss(QStringLiteral("#feedbackContent { background: @pageBackground; }")));
    scroll->setWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(32, 28, 32, 28);
    column->setSpacing(16);
    column->addWidget(textLabel(QStringLiteral("反馈与帮助"), 24, QStringLiteral("text"), content));
    column->addWidget(textLabel(QStringLiteral("联系我们"), 16, QStringLiteral("text"), content));

    // A non-empty handle gets a leading '@' when it lacks one: "name" becomes "@name" and "@name"
    // stays as it is. An empty value stays empty and so shows the placeholder.
    QString handle = AppConfig::feedbackEmail().trimmed();
    if (!handle.isEmpty() && !handle.startsWith(QLatin1Char('@')))
        handle.prepend(QLatin1Char('@'));
    auto *cards = new QWidget(content);
    auto *grid = new CardGridLayout(187, 64, 20, 20, cards, CardGridLayout::Columns::WholeCells);
    // Cards are built in display order, which is also the order contactValues returns.
    grid->addWidget(contactCard(QStringLiteral("官方QQ群"), orUnset(AppConfig::feedbackQq().trimmed()),
                                QStringLiteral("assets/images/ic_qq.svg")));
    grid->addWidget(
        contactCard(QStringLiteral("酷安"), orUnset(handle), QStringLiteral("assets/images/ic_coolapk.png")));
    column->addWidget(cards);

    column->addWidget(textLabel(QStringLiteral("发送反馈"), 16, QStringLiteral("text"), content));
    auto *form = new QWidget(content);
    form->setObjectName(QStringLiteral("feedbackForm"));
    form->setAttribute(Qt::WA_StyledBackground);
    form->setStyleSheet(Theme::qss(
        QStringLiteral("#feedbackForm { background: @card; border-radius: @radiusLarge; }"
                       "QLineEdit { border: 1px solid @divider; border-radius: @radiusSmall; padding: 6px 8px;"
                       " background: @card; color: @text; }")));
    auto *rows = new QGridLayout(form);
    rows->setContentsMargins(24, 24, 24, 24);
    rows->setHorizontalSpacing(20);
    rows->setVerticalSpacing(25);
    // Each row puts its label in column 0 and a new line edit in column 1; the send button later
    // takes row 3, column 1, aligned left under the fields.
    const auto addRow = [&](int row, const QString &label, const QString &hint) {
        rows->addWidget(textLabel(label, 14, QStringLiteral("secondaryText"), form), row, 0);
        auto *edit = new QLineEdit(form);
        edit->setPlaceholderText(hint);
        rows->addWidget(edit, row, 1);
        return edit;
    };
    m_contact = addRow(0, QStringLiteral("联系方式"), QStringLiteral("QQ/微信/邮箱"));
    m_subject = addRow(1, QStringLiteral("反馈主题"), QStringLiteral("markdown/云同步/功能"));
    m_content = addRow(2, QStringLiteral("反馈内容"), QStringLiteral("详细描述"));
    m_send = new QPushButton(QStringLiteral("发送"), form);
    m_send->setCursor(Qt::PointingHandCursor);
    m_send->setFixedHeight(36);
    m_send->setStyleSheet(Theme::qss(QStringLiteral(
        "QPushButton { background: @accent; color: @onAccent; border: none; border-radius: @radius; padding: 0 28px; }"
        "QPushButton:hover { background: @accentHover; }")));
    rows->addWidget(m_send, 3, 1, Qt::AlignLeft);
    column->addWidget(form);
    column->addStretch(1);

    connect(m_send, &QPushButton::clicked, this, &FeedbackWidget::send);
}

QWidget *FeedbackWidget::contactCard(const QString &label, const QString &value, const QString &icon)
{
    // Each call appends one value, so the list grows by one per card.
    m_contactValues.append(value);
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("contactCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(Theme::qss(QStringLiteral("#contactCard { background: @card; border-radius: @radius; }")));
    card->setGraphicsEffect(Theme::commonShadow());
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    auto *picture = new QLabel(card);
    picture->setFixedSize(26, 26);
    picture->setPixmap(IconUtil::pixmap(icon, {26, 26}, devicePixelRatioF()));
    row->addWidget(picture, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(label, 12, QStringLiteral("secondaryText"), card));
    auto *valueLabel = textLabel(value, 14, QStringLiteral("text"), card);
    // Only the value can be selected with the mouse, so the user can copy it; the label cannot be
    // selected.
    valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(valueLabel);
    row->addLayout(texts, 1);
    return card;
}

QStringList FeedbackWidget::contactValues() const
{
    return m_contactValues;
}

void FeedbackWidget::send()
{
    // The three fields are sent as typed, without trimming or checks, and userId is always 1.
    Json body = Json::object();
    body["title"] = toStd(m_subject->text());
    body["description"] = toStd(m_content->text());
    body["sender"] = toStd(m_contact->text());
    body["userId"] = 1;
    const QString failure = QStringLiteral("反馈失败,错误信息:");
    FeedbackApi::sendFeedback(m_network, body)
        .then(this,
              [this, failure](const NetWorkResp &resp) {
                  // Only code 200 counts as success and clears the form. Any other code keeps the
                  // text and shows the failure prefix followed by the service's message.
                  if (resp.code == 200) {
                      m_contact->clear();
                      m_subject->clear();
                      m_content->clear();
                      MessageBar::show(this, QStringLiteral("反馈成功"));
                  } else {
                      MessageBar::show(this, failure + resp.msg);
                  }
                  Q_EMIT answered();
              })
        .onFailed(this, [this](const std::exception &e) {
            qInfo().noquote() << "feedback failed: " + QString::fromUtf8(e.what());
            // Without a service address the person is told so (the setting's name only in the log);
            // no connection or an HTTP error shows nothing, and the fields keep their text.
            if (dynamic_cast<const ServiceNotConfiguredError *>(&e))
                MessageBar::show(this, QStringLiteral("反馈服务未配置"));
            Q_EMIT answered();
        });
}
