/*
 * Supplies the fixed title and Markdown body of the welcome note. It also tests whether a note
 * still holds both texts exactly.
 */
#include "model/WelcomeNote.h"

QString WelcomeNote::title()
{
    return QStringLiteral("Orvalen-功能说明");
}

QString WelcomeNote::content()
{
    // The leading spaces of the continuation lines are part of the text. Because isUnchanged
    // compares exactly, changing any of them makes notes holding the former text no longer count
    // as unchanged.
    return QStringLiteral(
        "这是一个非常小巧的日记 APP，没有广告，也不收集你的任何数据：日记只保存在你自己的电脑上，用 Markdown "
        "记下每一天的心情、天气、地点与照片。\n"
        "      **「云同步」** 通过 WebDAV 把日记备份到你自己的云盘，换了电脑也能一键恢复。\n"
        "      **「LaTex」** 支持数学公式，行内的 $E=mc^2$ 和独立的公式块都能好好显示。\n"
        "      **「MD 工具栏」** 标题、加粗、斜体、引用、列表、代码块等，点一下就插入对应的 Markdown 语法。\n"
        "      **「输入工具栏」** 左右移动光标、粘贴、缩进与换行，长篇写作也顺手。\n"
        "      **「天气与地址」** 自动填写当天的天气，也可以记下你此刻所在的地方。\n"
        "      **「日历」** 在日历上点选某一天，直接跳到那一天的日记。\n"
        "      **「教程中心」** 从入门到进阶的使用教程，遇到问题随时翻看。\n"
        "      还有 **「回收站」**、**「分类」** 与 **「夜间模式」**（也可跟随系统），让记录更安心，也更有条理。\n"
        "      愿 Orvalen 陪你记录每一段美好时光，把回忆收藏好。");
}

bool WelcomeNote::isUnchanged(QStringView title, QStringView content)
{
    // Built once on the first call, then reused.
    static const QString welcomeTitle = WelcomeNote::title();
    static const QString welcomeContent = WelcomeNote::content();
    return title == welcomeTitle && content == welcomeContent;
}
