/*
 * Maps `category` rows to Category records. The column list fixes both the SQL column order and
 * the row indices that fromRow reads, so the two must change together.
 */
#include "store/CategoryRepositoryImpl.h"

QStringList CategoryRowTraits::columns()
{
    return {"id",      "categoryName", "categoryCover", "categoryDesc", "noteCount",
            "bgColor", "isDefault",    "isLock",        "time",         "parentCategoryId"};
}

Category CategoryRowTraits::fromRow(const Statement &st)
{
    return Category::from(st.intAt(0), st.textAt(1), st.textAt(2), st.textAt(3), int(st.intAt(4)), st.intAt(5),
                          int(st.intAt(6)), int(st.intAt(7)), st.intAt(8), st.intAt(9));
}
