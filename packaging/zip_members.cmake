# Run by CPack after it made the Windows release archive: the archive is made anew
# from the same tree, so that it holds the same bytes whoever builds it and on
# whatever file system. CPack adds the files in the order the file system lists them,
# which differs between file systems, and each with the builder's user and group
# numbers (the "ux" field of a zip member). Here the files come in the order of their
# names, folders implied by them, and the owner numbers are 0, root's, as in the
# Debian package. The member times are SOURCE_DATE_EPOCH's (packaging/package_time.cmake),
# and the time zone UTC for their MS-DOS form.
cmake_minimum_required(VERSION 3.25)

# _number(ZIP AT SIZE OUT): the unsigned little-endian number of SIZE bytes at byte AT.
function(_number zip at size out)
  file(READ ${zip} field OFFSET ${at} LIMIT ${size} HEX)
  set(value "")
  foreach(k RANGE 1 ${size})
    math(EXPR from "(${k} - 1) * 2")
    string(SUBSTRING "${field}" ${from} 2 byte)
    set(value "${byte}${value}")
  endforeach()
  math(EXPR value "0x${value}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

# _owner_fields(ZIP AT LENGTH OUT): appends to list OUT "offset:size" of the user and
# group numbers in the "ux" field (0x7875) of the extra fields at AT, LENGTH bytes.
function(_owner_fields zip at length out)
  set(found ${${out}})
  math(EXPR end "${at} + ${length}")
  while(at LESS end)
    _number(${zip} ${at} 2 id)
    math(EXPR size_at "${at} + 2")
    _number(${zip} ${size_at} 2 size)
    if(id EQUAL 30837)  # 0x7875: version, uid size, uid, gid size, gid
      math(EXPR uid_size_at "${at} + 5")
      _number(${zip} ${uid_size_at} 1 uid_size)
      math(EXPR uid_at "${uid_size_at} + 1")
      math(EXPR gid_size_at "${uid_at} + ${uid_size}")
      _number(${zip} ${gid_size_at} 1 gid_size)
      math(EXPR gid_at "${gid_size_at} + 1")
      list(APPEND found ${uid_at}:${uid_size} ${gid_at}:${gid_size})
    endif()
    math(EXPR at "${at} + 4 + ${size}")
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# _root_owned(ZIP): the user and group numbers of every member, in the central
# directory and in each local header, become 0. A zip archive without a comment ends
# with the 22 bytes of its end record, which gives the count and place of the central
# directory's entries; each entry gives the place of its member's local header.
function(_root_owned zip)
  file(SIZE ${zip} size)
  math(EXPR end_record "${size} - 22")
  _number(${zip} ${end_record} 4 signature)
  if(NOT signature EQUAL 101010256)  # 0x06054b50
    message(FATAL_ERROR "${zip}: no zip end record in its last 22 bytes")
  endif()
  math(EXPR field "${end_record} + 10")
  _number(${zip} ${field} 2 entries)
  math(EXPR field "${end_record} + 16")
  _number(${zip} ${field} 4 at)
  set(fields "")
  foreach(entry RANGE 1 ${entries})
    _number(${zip} ${at} 4 signature)
    if(NOT signature EQUAL 33639248)  # 0x02014b50
      message(FATAL_ERROR "${zip}: no central directory entry at byte ${at}")
    endif()
    math(EXPR field "${at} + 28")
    _number(${zip} ${field} 2 name_length)
    math(EXPR field "${at} + 30")
    _number(${zip} ${field} 2 extra_length)
    math(EXPR field "${at} + 32")
    _number(${zip} ${field} 2 comment_length)
    math(EXPR field "${at} + 42")
    _number(${zip} ${field} 4 local)
    math(EXPR extra "${at} + 46 + ${name_length}")
    _owner_fields(${zip} ${extra} ${extra_length} fields)
    math(EXPR field "${local} + 26")
    _number(${zip} ${field} 2 local_name_length)
    math(EXPR field "${local} + 28")
    _number(${zip} ${field} 2 local_extra_length)
    math(EXPR local_extra "${local} + 30 + ${local_name_length}")
    _owner_fields(${zip} ${local_extra} ${local_extra_length} fields)
    math(EXPR at "${extra} + ${extra_length} + ${comment_length}")
  endforeach()
  foreach(place IN LISTS fields)
    string(REPLACE ":" ";" place "${place}")
    list(GET place 0 offset)
    list(GET place 1 size)
    execute_process(COMMAND dd if=/dev/zero of=${zip} bs=1 seek=${offset} count=${size} conv=notrunc status=none
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${zip}: the owner field at byte ${offset} could not be written")
    endif()
  endforeach()
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.zip$")
    continue()
  endif()
  file(GLOB_RECURSE files RELATIVE ${CPACK_TOPLEVEL_DIRECTORY} ${CPACK_TEMPORARY_DIRECTORY}/*)
  list(SORT files)
  string(REPLACE ";" "\n" listed "${files}")
  file(WRITE ${CPACK_TOPLEVEL_DIRECTORY}/members.txt "${listed}\n")
  file(REMOVE ${package})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0
    ${CMAKE_COMMAND} -E tar cf ${package} --format=zip --files-from=members.txt
    WORKING_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${package} could not be made again")
  endif()
  _root_owned(${package})
endforeach()
