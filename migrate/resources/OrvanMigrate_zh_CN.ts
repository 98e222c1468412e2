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
        <translation>数据升级未能完成，原有数据都已保留。请关闭其他正在运行的 Orvan，稍后重新启动 Orvan，升级会从中断处继续。</translation>
    </message>
    <message>
        <source>Error_Detail</source>
        <translation>尚未完成的账号与步骤：</translation>
    </message>
</context>
</TS>
