orvan_benchmark(PictureCapBench LIBS client_litework_reader client_framework orvan_testing Qt5::Gui)
# The framework reads the program's version block.
orvan_version_block(PictureCapBench 2.7.2)
