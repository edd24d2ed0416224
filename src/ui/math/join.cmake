# Joins FILES (a ';'-list) into OUT, each followed by a line break.
file(WRITE ${OUT}.part "")
foreach(f IN LISTS FILES)
  file(READ ${f} text)
  file(APPEND ${OUT}.part "${text}\n")
endforeach()
file(RENAME ${OUT}.part ${OUT})
