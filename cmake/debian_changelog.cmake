# Writes CHANGELOG.md in the format of a Debian change log, which is what a
# package keeps in /usr/share/doc/<package>/changelog.gz:
#   cmake -DIN=CHANGELOG.md -DOUT=changelog -DSOURCE=zefpack
#         -DMAINTAINER="Name <mail>" -P cmake/debian_changelog.cmake
# Every "## [version] - YYYY-MM-DD" heading starts an entry; "### Kind"
# headings, prose and "- " items become the entry's indented lines, and the
# entry ends with the maintainer and the release date.
foreach(var IN ITEMS IN OUT SOURCE MAINTAINER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} not set")
  endif()
endforeach()

# "Thu, 17 Dec 2026 00:00:00 +0000" for 2026-12-17.
function(rfc2822_date iso out)
  string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" ok "${iso}")
  if(NOT ok)
    message(FATAL_ERROR "release date '${iso}' is not YYYY-MM-DD")
  endif()
  set(y "${CMAKE_MATCH_1}")
  set(m "${CMAKE_MATCH_2}")
  set(d "${CMAKE_MATCH_3}")
  # No leading zero, so that "08" is not read as a bad octal number.
  string(REGEX REPLACE "^0" "" m "${m}")
  string(REGEX REPLACE "^0" "" d "${d}")
  # Day of the week by Sakamoto's rule (0 is Sunday).
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR i "${m} - 1")
  list(GET offsets ${i} t)
  set(yy ${y})
  if(m LESS 3)
    math(EXPR yy "${y} - 1")
  endif()
  math(EXPR w "(${yy} + ${yy} / 4 - ${yy} / 100 + ${yy} / 400 + ${t} + ${d}) % 7")
  set(days Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET days ${w} day)
  list(GET months ${i} month)
  if(d LESS 10)
    set(d "0${d}")
  endif()
  set(${out} "${day}, ${d} ${month} ${y} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# Appends first + body to text as lines of at most 80 columns, as Debian's
# tools want them: a longer one is broken at its last blank before the limit
# and goes on after the indentation rest. A single word longer than that
# stays whole.
function(append_wrapped first rest body)
  set(line "${first}${body}")
  string(LENGTH "${first}" min_cut)
  string(LENGTH "${line}" len)
  while(len GREATER 80)
    string(SUBSTRING "${line}" 0 81 head)
    string(FIND "${head}" " " cut REVERSE)
    if(cut LESS_EQUAL min_cut)
      break()
    endif()
    string(SUBSTRING "${line}" 0 ${cut} piece)
    string(APPEND text "${piece}\n")
    math(EXPR from "${cut} + 1")
    string(SUBSTRING "${line}" ${from} -1 tail)
    set(line "${rest}${tail}")
    string(LENGTH "${rest}" min_cut)
    string(LENGTH "${line}" len)
  endwhile()
  string(APPEND text "${line}\n")
  set(text "${text}" PARENT_SCOPE)
endfunction()

file(STRINGS "${IN}" lines)
set(text "")
set(trailer "")
set(entries 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^## \\[([^]]+)\\] - (.*)$")
    set(version "${CMAKE_MATCH_1}")
    rfc2822_date("${CMAKE_MATCH_2}" date)
    string(APPEND text "${trailer}${SOURCE} (${version}) unstable; urgency=medium\n\n")
    set(trailer "\n -- ${MAINTAINER}  ${date}\n\n")
    math(EXPR entries "${entries} + 1")
  elseif(entries EQUAL 0)
    # The preamble before the first release says what the file is.
  elseif(line MATCHES "^### (.*)$")
    set(heading "${CMAKE_MATCH_1}")
    if(NOT text MATCHES "\n\n$")
      string(APPEND text "\n")
    endif()
    append_wrapped("  " "  " "${heading}:")
  elseif(line MATCHES "^  +(.*)$")
    # The continuation of an item.
    append_wrapped("    " "    " "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^- (.*)$")
    append_wrapped("  * " "    " "${CMAKE_MATCH_1}")
  elseif(line STREQUAL "")
    # Blank lines are re-created around headings and before the trailer.
  else()
    append_wrapped("  " "  " "${line}")
  endif()
endforeach()
if(entries EQUAL 0)
  message(FATAL_ERROR "${IN} has no release heading \"## [version] - date\"")
endif()
string(APPEND text "${trailer}")
# One blank line ends the last entry's trailer, not two.
string(REGEX REPLACE "\n\n$" "\n" text "${text}")
file(WRITE "${OUT}" "${text}")
