<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QObject</name>
    <message>
        <source>WindowTitle</source>
        <translation>Orvan 数据升级</translation>
    </message>
    <message>
        <source>Show_Infor</source>
        <translation>正在升级数据</translation>
    </message>
    <message>
        <source>Font_Name</source>
        <translation>微软雅黑</translation>
    </message>
    <message>
        <source>Error_Infor</source>
        <translation>数据升级未能完成，请稍后重新启动 Orvan 再试。</translation>
    </message>
</context>
</TS>
