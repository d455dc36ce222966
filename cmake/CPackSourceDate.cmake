# Read by cpack before it packs (CPACK_PROJECT_CONFIG_FILE). cpack gives every file and member of the
# archive the time SOURCE_DATE_EPOCH when it is set; when whoever runs cpack has not set it, the time
# the build was configured for is used, so that packing one build twice gives the same bytes.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_VELINTA_SOURCE_DATE_EPOCH}")
endif()
