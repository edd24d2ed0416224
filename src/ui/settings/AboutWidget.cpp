/*
 * Builds the about view from three cards stacked in a scrolling settings column: an introduction
 * beside the logo, the core team, and the thanked users. The developer, role, thanks and
 * introduction texts are static lists built once on first use and returned by reference. card()
 * makes each parentless card, and the constructor re-parents it into the column.
 */
#include "settings/AboutWidget.h"

#include "controls/CardGridLayout.h"
#include "controls/CircleBlackButton.h"
#include "controls/LabelUtil.h"
#include "controls/LogoWidget.h"
#include "settings/SettingPageUtil.h"
#include "theme/IconUtil.h"
#include "theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// Side of each square portrait. It is also the cell height given to the developer grid.
constexpr int kPortrait = 40;
constexpr int kPortraitGap = 15;
// Inner margin on all four sides of every card.
constexpr int kCardPadding = 32;

// A portrait and, 15 to its right, the name (size 16, in the text colour).
QWidget *person(const QString &portrait, const QString &name, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *picture = new QLabel(row);
    picture->setFixedSize(kPortrait, kPortrait);
    // The pixmap is rendered at the row's device pixel ratio so the portrait stays sharp on
    // high-density screens.
    picture->setPixmap(IconUtil::pixmap(portrait, {kPortrait, kPortrait}, row->devicePixelRatioF()));
    picture->setAccessibleName(name);
    layout->addWidget(picture);
    layout->addSpacing(kPortraitGap);
    layout->addWidget(LabelUtil::make(name, 16, Theme::palette().text, row));
    layout->addStretch(1);
    return row;
}

// The heading and grey subtitle that open the team and thanks cards, then a gap of 40.
void cardHeading(QVBoxLayout *column, QWidget *parent, const QString &title, const QString &subtitle)
{
    column->addWidget(LabelUtil::make(title, 20, Theme::palette().text, parent));
    column->addSpacing(8);
    column->addWidget(LabelUtil::make(subtitle, 16, Theme::palette().secondaryText, parent));
    column->addSpacing(40);
}
} // namespace

// Each entry's key is the display name and its value the portrait path; teamCard falls back to an
// empty path when the value is absent.
const QList<FunctionInfo<QString, QString>> &AboutWidget::developers()
{
    static const QList<FunctionInfo<QString, QString>> list{
        {QStringLiteral("青柠"), QStringLiteral("assets/images/avatar_qingning.svg")},
        {QStringLiteral("阿澈"), QStringLiteral("assets/images/avatar_ache.svg")},
        {QStringLiteral("小满"), QStringLiteral("assets/images/avatar_xiaoman.svg")},
        {QStringLiteral("木木"), QStringLiteral("assets/images/avatar_mumu.svg")},
        {QStringLiteral("北辰"), QStringLiteral("assets/images/avatar_beichen.svg")},
    };
    return list;
}

// Each entry carries the role icon, the role text, the portrait and the display name, in that
// order.
const QList<FunctionInfo3> &AboutWidget::roles()
{
    static const QList<FunctionInfo3> list{
        {QStringLiteral("assets/images/ic_designer.svg"), QStringLiteral("设计"),
         QStringLiteral("assets/images/avatar_yunduo.svg"), QStringLiteral("云朵")},
        {QStringLiteral("assets/images/ic_artist.svg"), QStringLiteral("美术"),
         QStringLiteral("assets/images/avatar_juzi.svg"), QStringLiteral("橘子汽水")},
        {QStringLiteral("assets/images/ic_operator.svg"), QStringLiteral("运营"),
         QStringLiteral("assets/images/avatar_banxia.svg"), QStringLiteral("半夏")},
    };
    return list;
}

const QStringList &AboutWidget::thanks()
{
    static const QStringList list{QStringLiteral("晚风"),     QStringLiteral("一只鹿"),   QStringLiteral("栗子"),
                                  QStringLiteral("纸飞机"),   QStringLiteral("夏天的风"), QStringLiteral("小鱼干"),
                                  QStringLiteral("月亮邮差"), QStringLiteral("慢慢")};
    return list;
}

// One entry per paragraph; introCard escapes each entry, so markup in the text is shown literally.
const QStringList &AboutWidget::introduction()
{
    static const QStringList lines{
        QStringLiteral("我们想要一个安静的地方，把每天的心情、天气和小事慢慢记下来。"),
        QStringLiteral("于是有了「Orvalen」：一本放在桌面上的小日记，打开就能写，写下就保存。"),
        QStringLiteral("它不追求热闹，只盼你在忙碌的一天结束时，愿意留下几行字。"),
        QStringLiteral("日记只存在你自己的电脑里，也可以备份到你自己的云盘。"),
        QStringLiteral("我们会继续打磨每一个细节，让记录这件事更轻松一些。"),
        QStringLiteral("谢谢你选择「Orvalen」，愿它陪你记下更多美好时光。"),
        QStringLiteral("—— Orvalen 小组，写于 2022 年夏天"),
    };
    return lines;
}

AboutWidget::AboutWidget(QWidget *parent) : QWidget(parent)
{
    // The page gets the shared grey scrolling column, and the cards start 38 below the title row.
    QVBoxLayout *column = SettingPageUtil::scrollColumn(this, QStringLiteral("关于"));
    column->addSpacing(38);
    QWidget *content = column->parentWidget();
    // The cards are built without a parent and re-parented into the column's content widget inside
    // the loop.
    const QList<QWidget *> built{introCard(), teamCard(), thanksCard()};
    for (QWidget *c : built) {
        // m_cards is still empty for the first card, so the 20-pixel gap goes only between cards,
        // never above the first.
        if (!m_cards.isEmpty())
            column->addSpacing(20);
        c->setParent(content);
        column->addWidget(c);
        m_cards.append(c);
    }
    // The trailing stretch keeps the cards packed at the top when the page is taller than its
    // contents.
    column->addStretch(1);
}

QWidget *AboutWidget::card(int minimumHeight)
{
    // The card has no parent; the caller must re-parent it or it is never shown or freed.
    auto *c = new QWidget;
    c->setObjectName(QStringLiteral("aboutCard"));
    c->setAttribute(Qt::WA_StyledBackground);
    // WA_StyledBackground is what lets the object-name selector paint the rounded card background
    // on a plain QWidget.
    c->setStyleSheet(Theme::qss(QStringLiteral("#aboutCard { background: @card; border-radius: 10px; }")));
    c->setMinimumHeight(minimumHeight);
    return c;
}

QWidget *AboutWidget::introCard()
{
    // The intro and thanks cards share a minimum height of 327; the team card passes 0 and is
    // sized by its contents alone.
    QWidget *c = card(327);
    auto *row = new QHBoxLayout(c);
    row->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    row->setSpacing(40);
    row->addWidget(new LogoWidget(c), 0, Qt::AlignTop);

    // Each line indented by ten spaces, at size 16 with a line height of 2.5.
    QString html;
    for (const QString &line : introduction()) {
        // Each paragraph is prefixed with ten non-breaking spaces, which rich text does not
        // collapse, so every paragraph opens with a visible indent.
        html += QStringLiteral("<p style=\"line-height: 40px; margin: 0;\">%1%2</p>")
                    .arg(QStringLiteral("&nbsp;").repeated(10), line.toHtmlEscaped());
    }
    QLabel *text = LabelUtil::make(html, 16, Theme::palette().text, c);
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setObjectName(QStringLiteral("aboutIntroduction"));
    row->addWidget(text, 1, Qt::AlignTop);
    return c;
}

QWidget *AboutWidget::teamCard()
{
    QWidget *c = card(0);
    auto *row = new QHBoxLayout(c);
    row->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    row->setSpacing(88);

    auto *left = new QVBoxLayout;
    left->setSpacing(0);
    cardHeading(left, c, QStringLiteral("核心团队"), QStringLiteral("我们的团队，来自中国各地"));
    auto *developer =
        new CircleBlackButton(QStringLiteral("开发"), QStringLiteral("assets/images/ic_developer.svg"), c);
    // Each badge is at least 90 wide but widens when its label needs more, so badges with short
    // labels line up.
    developer->setFixedWidth(qMax(90, developer->sizeHint().width()));
    left->addWidget(developer, 0, Qt::AlignLeft);
    left->addSpacing(30);
    auto *people = new QWidget(c);
    auto *grid = new CardGridLayout(150, kPortrait, 30, 20, people, CardGridLayout::Columns::WholeCells);
    for (const auto &dev : developers())
        grid->addWidget(person(dev.value.value_or(QString()), dev.key, people));
    left->addWidget(people);
    left->addStretch(1);
    // The team column and the roles column share the card's width 3 to 2.
    row->addLayout(left, 3);

    auto *right = new QVBoxLayout;
    right->setSpacing(30);
    // An 8-pixel top gap before the role rows start.
    right->addSpacing(8);
    for (const FunctionInfo3 &role : roles()) {
        auto *line = new QHBoxLayout;
        line->setSpacing(0);
        auto *badge = new CircleBlackButton(role.role, role.icon, c);
        badge->setFixedWidth(qMax(90, badge->sizeHint().width()));
        line->addWidget(badge);
        line->addSpacing(50);
        // The name row takes the stretch, so the badge keeps its fixed width and the 50 gap stays
        // constant.
        line->addWidget(person(role.avatar, role.name, c), 1);
        right->addLayout(line);
    }
    right->addStretch(1);
    row->addLayout(right, 2);
    return c;
}

QWidget *AboutWidget::thanksCard()
{
    QWidget *c = card(327);
    auto *column = new QVBoxLayout(c);
    column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    column->setSpacing(0);
    cardHeading(column, c, QStringLiteral("精神股东"), QStringLiteral("谢谢你们的一路陪伴，记录我们的美好时光"));
    QStringList handles;
    // The names are stored without the at-sign; it is prepended here and the handles are joined
    // with single spaces into one wrapping label.
    for (const QString &name : thanks())
        handles << QLatin1Char('@') + name;
    QLabel *line = LabelUtil::make(handles.join(QLatin1Char(' ')), 16, Theme::palette().text, c);
    line->setWordWrap(true);
    line->setObjectName(QStringLiteral("aboutThanks"));
    column->addWidget(line);
    column->addStretch(1);
    return c;
}
