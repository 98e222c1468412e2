# cmake -DLIST=<runtime-files.txt> -DSTAGE=<folder> -DOUTPUT=<msi> -DPRODUCT_CODE=<guid>
#       -DVERSION=<x.y.z> -P MakeClientPackage.cmake
# Stages the runtime files of the program folder (LIST: "<path>|<file>" per
# line) and builds the install package from them with wixl: one component per
# file, one Directory per folder.
file(STRINGS ${LIST} entries)
file(REMOVE_RECURSE ${STAGE})
set(paths "")
set(folders "")
foreach(entry IN LISTS entries)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 path)
  list(GET parts 1 source)
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "runtime file ${path} is missing: ${source}")
  endif()
  get_filename_component(folder "${path}" DIRECTORY)
  get_filename_component(name "${path}" NAME)
  file(MAKE_DIRECTORY ${STAGE}/files/${folder})
  file(COPY_FILE ${source} ${STAGE}/files/${path})
  list(APPEND paths ${path})
  # Every folder on the way, parents first.
  set(prefix "")
  string(REPLACE "/" ";" levels "${folder}")
  foreach(level IN LISTS levels)
    if(prefix STREQUAL "")
      set(prefix ${level})
    else()
      set(prefix ${prefix}/${level})
    endif()
    list(APPEND folders ${prefix})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES folders)
list(SORT paths)

# The Directory key of a folder: upper case, from its path.
function(folder_key folder out)
  string(MAKE_C_IDENTIFIER "${folder}" id)
  string(TOUPPER "D_${id}" id)
  set(${out} ${id} PARENT_SCOPE)
endfunction()

# The elements of one folder: its files' components, then its sub-folders.
set(n 0)
set(refs "")
function(folder_xml folder indent out)
  set(xml "")
  foreach(path IN LISTS paths)
    get_filename_component(parent "${path}" DIRECTORY)
    if(NOT parent STREQUAL folder)
      continue()
    endif()
    math(EXPR n "${n} + 1")
    get_filename_component(name "${path}" NAME)
    string(APPEND xml "${indent}<Component Id=\"C${n}\" Guid=\"*\"><File Id=\"F${n}\" Name=\"${name}\" Source=\"files/${path}\"/></Component>\n")
    string(APPEND refs "<ComponentRef Id=\"C${n}\"/>")
  endforeach()
  foreach(child IN LISTS folders)
    get_filename_component(parent "${child}" DIRECTORY)
    if(NOT parent STREQUAL folder)
      continue()
    endif()
    get_filename_component(name "${child}" NAME)
    folder_key("${child}" key)
    folder_xml("${child}" "${indent}  " inner)
    string(APPEND xml "${indent}<Directory Id=\"${key}\" Name=\"${name}\">\n${inner}${indent}</Directory>\n")
  endforeach()
  set(n ${n} PARENT_SCOPE)
  set(refs "${refs}" PARENT_SCOPE)
  set(${out} "${xml}" PARENT_SCOPE)
endfunction()
folder_xml("" "      " tree)

file(WRITE ${STAGE}/client.wxs "<?xml version=\"1.0\" encoding=\"utf-8\"?>
<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">
  <Product Id=\"${PRODUCT_CODE}\" Name=\"Orvan\" Language=\"2052\" Version=\"${VERSION}\" Manufacturer=\"Orvan\"
           UpgradeCode=\"{1B2C3D4E-5F60-4718-9A2B-3C4D5E6F7A8B}\">
    <Package InstallerVersion=\"200\" Compressed=\"yes\"/>
    <Media Id=\"1\" Cabinet=\"client.cab\" EmbedCab=\"yes\"/>
    <Directory Id=\"TARGETDIR\" Name=\"SourceDir\">
${tree}    </Directory>
    <Feature Id=\"ALL\" Level=\"1\">${refs}</Feature>
  </Product>
</Wix>
")
execute_process(COMMAND wixl -o ${OUTPUT} client.wxs WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "wixl could not build ${OUTPUT}")
endif()
