# The parser's block-wise paths against a byte-by-byte reading of the format rules,
# on inputs that put every kind of byte at every place around the block boundaries.
batchkit_test(parse_blocks_test SOURCES parse_blocks_test.cpp support/table_rules.cpp fakes/recording_out.cpp
  LIBS batchkit_table batchkit_console PLATFORM file heap)
