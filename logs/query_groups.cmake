# Log entries grouped by query: PostgreSQL's parser as a library (libpg_query) fingerprints
# each entry's statement.
find_library(VENDREL_PG_QUERY pg_query REQUIRED)
find_path(VENDREL_PG_QUERY_INCLUDE pg_query.h REQUIRED)

add_library(vendrel_query_groups STATIC
  ${CMAKE_CURRENT_LIST_DIR}/query_fingerprint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/query_groups.cpp
)
target_include_directories(vendrel_query_groups PUBLIC ${PROJECT_SOURCE_DIR}
  PRIVATE ${VENDREL_PG_QUERY_INCLUDE})
target_link_libraries(vendrel_query_groups PRIVATE ${VENDREL_PG_QUERY})
