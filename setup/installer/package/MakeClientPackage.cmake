# cmake -DBIN=<client folder> -DSTAGE=<folder> -DOUTPUT=<msi> -DPRODUCT_CODE=<guid>
#       -DVERSION=<x.y.z> -P MakeClientPackage.cmake
# Stages the client program, its libraries, resource packs and translations
# and builds the install package from them with wixl.
set(files Orvan libOrvanSdk.so libOrvanCore.so libRichCore.so)
file(GLOB packs RELATIVE ${BIN} ${BIN}/Resource/*.rdb)
file(GLOB catalogues RELATIVE ${BIN} ${BIN}/translation/*.qm)
list(APPEND files ${packs} ${catalogues})
file(REMOVE_RECURSE ${STAGE})
foreach(file IN LISTS files)
  get_filename_component(folder ${file} DIRECTORY)
  file(COPY ${BIN}/${file} DESTINATION ${STAGE}/${folder})
endforeach()

# One component per file, in a Directory per folder (one level deep).
set(top "")
set(nested "")
set(refs "")
set(n 0)
foreach(folder "" Resource translation)
  set(entries "")
  foreach(file IN LISTS files)
    get_filename_component(parent "${file}" DIRECTORY)
    if(NOT parent STREQUAL folder)
      continue()
    endif()
    math(EXPR n "${n} + 1")
    get_filename_component(name ${file} NAME)
    string(APPEND entries "      <Component Id=\"C${n}\" Guid=\"*\"><File Id=\"F${n}\" Name=\"${name}\" Source=\"${file}\"/></Component>\n")
    string(APPEND refs "<ComponentRef Id=\"C${n}\"/>")
  endforeach()
  if(folder STREQUAL "")
    set(top "${entries}")
  elseif(NOT entries STREQUAL "")
    string(APPEND nested "      <Directory Id=\"D_${folder}\" Name=\"${folder}\">\n${entries}      </Directory>\n")
  endif()
endforeach()
file(WRITE ${STAGE}/client.wxs "<?xml version=\"1.0\" encoding=\"utf-8\"?>
<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">
  <Product Id=\"${PRODUCT_CODE}\" Name=\"Orvan\" Language=\"2052\" Version=\"${VERSION}\" Manufacturer=\"Orvan\"
           UpgradeCode=\"{1B2C3D4E-5F60-4718-9A2B-3C4D5E6F7A8B}\">
    <Package InstallerVersion=\"200\" Compressed=\"yes\"/>
    <Media Id=\"1\" Cabinet=\"client.cab\" EmbedCab=\"yes\"/>
    <Directory Id=\"TARGETDIR\" Name=\"SourceDir\">
${top}${nested}    </Directory>
    <Feature Id=\"ALL\" Level=\"1\">${refs}</Feature>
  </Product>
</Wix>
")
execute_process(COMMAND wixl -o ${OUTPUT} client.wxs WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "wixl could not build ${OUTPUT}")
endif()
