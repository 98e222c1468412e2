<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QObject</name>
    <message>
        <source>yesterday</source>
        <translation>昨天</translation>
    </message>
    <message>
        <source>select file</source>
        <translation>选择文件</translation>
    </message>
    <message>
        <source>select path</source>
        <translation>选择路径</translation>
    </message>
</context>
<context>
    <name>QtOrvanClient</name>
    <message>
        <source>OK</source>
        <translation>成功。</translation>
    </message>
    <message>
        <source>NET_INIT_ERR</source>
        <translation>网络初始化失败。</translation>
    </message>
    <message>
        <source>PROXY_ERR</source>
        <translation>代理服务器无法使用。</translation>
    </message>
    <message>
        <source>REQUEST_ERR</source>
        <translation>请求失败。</translation>
    </message>
    <message>
        <source>CONNECT_TIMEOUT</source>
        <translation>连接超时，请检查网络。</translation>
    </message>
    <message>
        <source>RECV_TIMEOUT</source>
        <translation>服务器响应超时。</translation>
    </message>
    <message>
        <source>SERVER_ERROR</source>
        <translation>您输入错误密码次数过多，请明天再试或使用手机验证码登录。</translation>
    </message>
    <message>
        <source>CMS_PARAMETER_ERR</source>
        <translation>请求服务器端参数不正确。</translation>
    </message>
    <message>
        <source>CMS_PASSPORT_INVALID</source>
        <translation>无效的通行证。</translation>
    </message>
    <message>
        <source>CMS_MOBILE_NOT_USER</source>
        <translation>该手机号还未注册Orvan。</translation>
    </message>
    <message>
        <source>CMS_VALIDCODE_WRONG</source>
        <translation>验证码不对。</translation>
    </message>
    <message>
        <source>CMS_PASSWORD_WRONG</source>
        <translation>密码不对。</translation>
    </message>
    <message>
        <source>CMS_GROUP_NOTEXIST</source>
        <translation>该组织分组不存在。</translation>
    </message>
    <message>
        <source>CMS_ORGINVITE_INVALID</source>
        <translation>组织邀请已失效。</translation>
    </message>
    <message>
        <source>CMS_VALIDCODE_EXPIRES</source>
        <translation>验证码已过期。</translation>
    </message>
    <message>
        <source>CMS_VALIDCODE_TOOQUICK</source>
        <translation>操作频率过快，请重新获取验证码。</translation>
    </message>
    <message>
        <source>CMS_VALIDCODE_TOOMANYTRIES</source>
        <translation>尝试次数过多，请重新获取验证码。</translation>
    </message>
    <message>
        <source>JSON_PARSE_ERR</source>
        <translation>数据解析出错。</translation>
    </message>
    <message>
        <source>IM_AUTH_FAILED</source>
        <translation>服务器验证失败。</translation>
    </message>
    <message>
        <source>IM_SERVER_ERROR</source>
        <translation>服务器端发生错误。</translation>
    </message>
    <message>
        <source>IM_SERVER_TIMEOUT</source>
        <translation>服务器端响应超时。</translation>
    </message>
    <message>
        <source>PARAMETER_ERR</source>
        <translation>接口传入的参数不符合要求。</translation>
    </message>
    <message>
        <source>WRITE_DB_FAILED</source>
        <translation>写入数据库失败。</translation>
    </message>
    <message>
        <source>ANOTHER_LOGINED</source>
        <translation>该账号已经在本地登录。</translation>
    </message>
    <message>
        <source>P2P_PEERSTATE_ERR</source>
        <translation>对端不支持p2p。</translation>
    </message>
    <message>
        <source>P2P_REFUSE</source>
        <translation>P2P对端拒绝。</translation>
    </message>
    <message>
        <source>FILE_TRANSFER_ERR</source>
        <translation>文件传输出错。</translation>
    </message>
    <message>
        <source>NO_DESC: </source>
        <translation>错误未做描述：</translation>
    </message>
</context>
<context>
    <name>LogInWindow</name>
    <message>
        <source>Orvan</source>
        <translation>Orvan</translation>
    </message>
    <message>
        <source>The account is not registered!</source>
        <translation>该手机号码还未注册。</translation>
    </message>
</context>
<context>
    <name>LogInSheet</name>
    <message>
        <source>mobile number</source>
        <translation>手机号</translation>
    </message>
    <message>
        <source>Register</source>
        <translation>注册帐号</translation>
    </message>
    <message>
        <source>password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>Forget</source>
        <translation>忘记密码</translation>
    </message>
    <message>
        <source>Save Password</source>
        <translation>记住密码</translation>
    </message>
    <message>
        <source>Auto Login</source>
        <translation>自动登录</translation>
    </message>
    <message>
        <source>Log in</source>
        <translation>登 录</translation>
    </message>
    <message>
        <source>Set Proxy</source>
        <translation>网络设置</translation>
    </message>
    <message>
        <source>Invalid Account!</source>
        <translation>请输入11位手机号码</translation>
    </message>
    <message>
        <source>Invalid Password!</source>
        <translation>请输入6至16位密码</translation>
    </message>
</context>
<context>
    <name>WaittingSheet</name>
    <message>
        <source>Cancel</source>
        <translation>取 消</translation>
    </message>
</context>
<context>
    <name>RegisterSheet</name>
    <message>
        <source>mobile number</source>
        <translation>请输入手机号</translation>
    </message>
    <message>
        <source>validate</source>
        <translation>请填写验证码</translation>
    </message>
    <message>
        <source>Get</source>
        <translation>获取验证码</translation>
    </message>
    <message>
        <source>Left: %1s</source>
        <translation>剩余：%1s</translation>
    </message>
    <message>
        <source>License viewed and agreed</source>
        <translation>我已阅读并同意</translation>
    </message>
    <message>
        <source>License_Page</source>
        <translation>&lt;a href=&quot;%1&quot;&gt;服务条款&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一步</translation>
    </message>
    <message>
        <source>The account has been already registered!</source>
        <translation>该手机号码已经被注册</translation>
    </message>
    <message>
        <source>The account is not registered!</source>
        <translation>该手机号码还未注册</translation>
    </message>
</context>
<context>
    <name>RegisterInforSheet</name>
    <message>
        <source>register_success</source>
        <translation>您已注册成功，请完善信息。</translation>
    </message>
    <message>
        <source>name</source>
        <translation>请输入您的真实姓名</translation>
    </message>
    <message>
        <source>password</source>
        <translation>请输入6-16位数字或字母</translation>
    </message>
    <message>
        <source>Commit</source>
        <translation>提 交</translation>
    </message>
</context>
<context>
    <name>SetPasswordSheet</name>
    <message>
        <source>password</source>
        <translation>请输入6-16位数字或字母</translation>
    </message>
    <message>
        <source>confirm</source>
        <translation>请再次输入密码</translation>
    </message>
    <message>
        <source>Commit</source>
        <translation>提 交</translation>
    </message>
    <message>
        <source>The two inputs are not the same.</source>
        <translation>两次输入的密码不一致</translation>
    </message>
</context>
<context>
    <name>NetworkSettingSheet</name>
    <message>
        <source>Proxy Type</source>
        <translation>类型：</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>地址：</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>端口：</translation>
    </message>
    <message>
        <source>User</source>
        <translation>用户名：</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码：</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确 定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取 消</translation>
    </message>
    <message>
        <source>No Proxy</source>
        <translation>不使用代理</translation>
    </message>
    <message>
        <source>SOCKS5 Proxy</source>
        <translation>SOCKS5代理</translation>
    </message>
</context>
<context>
    <name>RemoveAccountSheet</name>
    <message>
        <source>Remove Account</source>
        <translation>删除账号： </translation>
    </message>
    <message>
        <source>Remove From List</source>
        <translation>从列表中删除此账号</translation>
    </message>
    <message>
        <source>Remove All</source>
        <translation>删除此账号在本地的所有数据</translation>
    </message>
    <message>
        <source>Warning! Remove all user local data.</source>
        <translation>警告！ 此操作会删除此账号的所有本地数据&lt;br&gt;（包括聊天记录等）。</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确 定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取 消</translation>
    </message>
</context>
<context>
    <name>AboutWnd</name>
    <message>
        <source>Orvan</source>
        <translation>Orvan</translation>
    </message>
</context>
<context>
    <name>BaseWnd</name>
    <message>
        <source>Cu&amp;t</source>
        <translation>剪切(&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>复制(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>粘贴(&amp;P)</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>全部选择</translation>
    </message>
</context>
<context>
    <name>ChatBrowserActions</name>
    <message>
        <source>save picture</source>
        <translation>保存图片</translation>
    </message>
    <message>
        <source>*.png;; *.jpg;;*.jpeg;;*.bmp</source>
        <translation>*.png;; *.jpg;;*.jpeg;;*.bmp</translation>
    </message>
</context>
<context>
    <name>GlobalHotKey</name>
    <message>
        <source>Ctrl+Alt+A</source>
        <translation>Ctrl+Alt+A</translation>
    </message>
</context>
<context>
    <name>GroupChatWnd</name>
    <message>
        <source>@ All</source>
        <translation>@ All</translation>
    </message>
    <message>
        <source>@ TA</source>
        <translation>@ TA</translation>
    </message>
</context>
<context>
    <name>InputTipWnd</name>
    <message>
        <source>:/Res/ToolTip/tip.png</source>
        <translation>:/Res/ToolTip/tip.png</translation>
    </message>
</context>
<context>
    <name>ItemWidget</name>
    <message>
        <source>&lt;a href=&quot;%1&quot; style=&quot;text-decoration: underline; color:#0000ff;&quot;&gt;</source>
        <translation>&lt;a href=&quot;%1&quot; style=&quot;text-decoration: underline; color:#0000ff;&quot;&gt;</translation>
    </message>
</context>
<context>
    <name>LwDetailActions</name>
    <message>
        <source>@ TA</source>
        <translation>@ TA</translation>
    </message>
</context>
<context>
    <name>LwRichEditWnd</name>
    <message>
        <source>*.bmp;;*.jpg;;*.jpeg;;*.png;;*.gif</source>
        <translation>*.bmp;;*.jpg;;*.jpeg;;*.png;;*.gif</translation>
    </message>
</context>
<context>
    <name>LwWorkWidget</name>
    <message>
        <source>@ TA</source>
        <translation>@ TA</translation>
    </message>
</context>
<context>
    <name>MemberMenu</name>
    <message>
        <source>@ TA</source>
        <translation>@ TA</translation>
    </message>
</context>
<context>
    <name>SettingWnd</name>
    <message>
        <source>Left: %1s</source>
        <translation>剩余：%1s</translation>
    </message>
</context>
</TS>
