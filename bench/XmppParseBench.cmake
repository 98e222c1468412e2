orvan_benchmark(XmppParseBench LIBS core_xmpp EXPAT::EXPAT)
